# Kestrelvane: top-level commands. `make run` and `make test` are all a fresh machine needs.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DKV_WERROR=ON
endif

.PHONY: all deps configure build run test test-fast test-asan bench install deb deb-check clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# `make run ARGS="disk.img"` passes a command line on.
run: build
	@bash scripts/run.sh $(BUILD)/kestrelvane $(ARGS)

# The whole suite: the normal build, then the address+undefined sanitizer build.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) test-asan

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# The program, its menu entry, icons, metainfo and manual pages under PREFIX (staged under
# DESTDIR when given): `make install`, `sudo make install`, `make install PREFIX=~/.local`.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, in $(BUILD)/packages/ (`sudo apt install ./build/packages/kestrelvane_*.deb`).
deb: build
	cd $(BUILD) && cpack -G DEB

# The package unpacked and checked: its dependencies, apt's view of it, lintian.
deb-check: build
	bash scripts/check-deb.sh $(BUILD)

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
