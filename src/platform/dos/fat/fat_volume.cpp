#include "platform/dos/fat/fat_volume.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_errors.h"

namespace kv::dos {

int FatVolume::mount(ImageFile* image, std::string& why) {
  image_ = nullptr;
  fat_loaded_ = false;
  cache_.clear();
  next_fit_ = 2;
  uint8_t boot[512];
  if (!image || !image->is_open()) {
    why = "no medium";
    return kErrNotReady;
  }
  uint8_t st = image->read(0, 1, boot);
  if (st) {
    why = "the boot sector cannot be read";
    return dos_error_of_status(st, false);
  }
  decode_boot_sector(boot, g_);
  if (BootFault f = check_boot_sector(g_, kBootChecksOfFiles, image->sector_count());
      f != BootFault::None) {
    why = boot_fault_reason(f);
    return kErrUnknownMedia;
  }
  image_ = image;
  return 0;
}

int FatVolume::read_error(uint8_t status) const { return dos_error_of_status(status, false); }

namespace {

uint32_t entry_in(const std::vector<uint8_t>& fat, bool fat16, uint32_t c) {
  if (fat16) {
    size_t b = static_cast<size_t>(c) * 2;
    return static_cast<uint32_t>(fat[b] | (fat[b + 1] << 8));
  }
  size_t b = static_cast<size_t>(c) * 3 / 2;
  uint32_t v = (c & 1) ? static_cast<uint32_t>((fat[b] >> 4) | (fat[b + 1] << 4))
                       : static_cast<uint32_t>(fat[b] | ((fat[b + 1] & 0x0F) << 8));
  return v >= 0xFF0 ? v | 0xF000 : v;
}

// Byte offset of the entry of cluster c; the entry covers this byte and the next.
size_t entry_byte(bool fat16, uint32_t c) {
  return fat16 ? static_cast<size_t>(c) * 2 : static_cast<size_t>(c) * 3 / 2;
}

void put_entry(std::vector<uint8_t>& fat, bool fat16, uint32_t c, uint32_t v) {
  size_t b = entry_byte(fat16, c);
  if (fat16) {
    fat[b] = static_cast<uint8_t>(v);
    fat[b + 1] = static_cast<uint8_t>(v >> 8);
  } else if (c & 1) {
    fat[b] = static_cast<uint8_t>((fat[b] & 0x0F) | ((v << 4) & 0xF0));
    fat[b + 1] = static_cast<uint8_t>((v >> 4) & 0xFF);
  } else {
    fat[b] = static_cast<uint8_t>(v & 0xFF);
    fat[b + 1] = static_cast<uint8_t>((fat[b + 1] & 0xF0) | ((v >> 8) & 0x0F));
  }
}

}  // namespace

int FatVolume::load_fat() {
  if (fat_loaded_) return 0;
  if (!image_) return kErrNotReady;
  fat_.assign(static_cast<size_t>(g_.sectors_per_fat) * 512, 0);
  fat_dirty_.assign(g_.sectors_per_fat, 0);
  // Read the first copy in one go; a sector that fails is taken from the next copy.
  uint32_t done = 0;
  uint8_t st = image_->read(g_.reserved_sectors, g_.sectors_per_fat, fat_.data(), &done);
  if (st) {
    for (uint32_t i = done; i < g_.sectors_per_fat; ++i) {
      uint8_t* dst = fat_.data() + static_cast<size_t>(i) * 512;
      uint8_t s = 1;
      for (uint32_t k = 0; k < g_.fat_count && s; ++k)
        s = image_->read(g_.reserved_sectors + k * g_.sectors_per_fat + i, 1, dst);
      if (s) return read_error(s);
    }
  }
  fat_loaded_ = true;
  any_fat_dirty_ = false;
  fat_disk_ = fat_;
  return 0;
}

int FatVolume::fat_get(uint32_t c, uint32_t& v) {
  if (int e = load_fat()) return e;
  if (c > g_.cluster_count + 1) { v = 0; return kErrGeneralFailure; }
  v = entry_in(fat_, g_.fat16, c);
  return 0;
}

int FatVolume::fat_set(uint32_t c, uint32_t v) {
  if (int e = load_fat()) return e;
  if (c > g_.cluster_count + 1) return kErrGeneralFailure;
  size_t b = entry_byte(g_.fat16, c);
  put_entry(fat_, g_.fat16, c, v);
  fat_dirty_[b / 512] = 1;
  fat_dirty_[(b + 1) / 512] = 1;
  any_fat_dirty_ = true;
  return 0;
}

int FatVolume::next_in_chain(uint32_t c, uint32_t& next) {
  uint32_t v = 0;
  if (int e = fat_get(c, v)) return e;
  if (is_end(v)) { next = 0; return 0; }
  if (!valid_cluster(v)) return kErrGeneralFailure;
  next = v;
  return 0;
}

int FatVolume::chain(uint32_t first, std::vector<uint32_t>& out) {
  out.clear();
  if (first == 0) return 0;
  if (!valid_cluster(first)) return kErrGeneralFailure;
  uint32_t c = first;
  while (c) {
    if (out.size() >= g_.cluster_count) return kErrGeneralFailure;  // a loop
    out.push_back(c);
    if (int e = next_in_chain(c, c)) return e;
  }
  return 0;
}

int FatVolume::allocate(uint32_t& out) {
  if (int e = load_fat()) return e;
  uint32_t n = g_.cluster_count;
  uint32_t start = valid_cluster(next_fit_) ? next_fit_ : 2;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t c = 2 + (start - 2 + i) % n;
    uint32_t v = 0;
    fat_get(c, v);
    if (v == 0) {
      fat_set(c, kEoc);
      out = c;
      next_fit_ = c + 1 > n + 1 ? 2 : c + 1;
      return 0;
    }
  }
  return kErrDiskFull;
}

int FatVolume::free_chain(uint32_t first) {
  if (!valid_cluster(first)) return 0;
  uint32_t c = first;
  for (uint32_t steps = 0; c && steps < g_.cluster_count; ++steps) {
    uint32_t v = 0;
    if (int e = fat_get(c, v)) return e;
    if (v == 0 || v == kBad) break;  // already free, or not ours to free
    fat_set(c, 0);
    c = valid_cluster(v) ? v : 0;
  }
  return 0;
}

int FatVolume::free_count(uint32_t& n) {
  if (int e = load_fat()) return e;
  n = 0;
  for (uint32_t c = 2; c <= g_.cluster_count + 1; ++c) {
    uint32_t v = 0;
    fat_get(c, v);
    if (v == 0) ++n;
  }
  return 0;
}

int FatVolume::dir_sectors(const DirRef& d, std::vector<uint32_t>& lbas) {
  lbas.clear();
  if (d.root) {
    for (uint32_t i = 0; i < g_.root_sectors; ++i) lbas.push_back(g_.root_sector + i);
    return 0;
  }
  std::vector<uint32_t> cl;
  if (int e = chain(d.cluster, cl)) return e;
  if (cl.empty()) return kErrGeneralFailure;
  for (uint32_t c : cl)
    for (uint32_t i = 0; i < g_.sectors_per_cluster; ++i) lbas.push_back(cluster_lba(c) + i);
  return 0;
}

int FatVolume::sector(uint32_t lba, uint8_t*& data) {
  if (!image_) return kErrNotReady;
  auto it = cache_.find(lba);
  if (it != cache_.end()) {
    data = it->second.data.data();
    return 0;
  }
  if (cache_.size() >= 4096) {
    if (int e = commit()) return e;
    cache_.clear();
  }
  Cached c;
  if (uint8_t st = image_->read(lba, 1, c.data.data())) return read_error(st);
  auto& slot = cache_[lba] = c;
  data = slot.data.data();
  return 0;
}

uint8_t* FatVolume::sector_for_overwrite(uint32_t lba) {
  auto& slot = cache_[lba];
  slot.dirty = true;
  return slot.data.data();
}

void FatVolume::mark_dirty(uint32_t lba) {
  auto it = cache_.find(lba);
  if (it != cache_.end()) it->second.dirty = true;
}

void FatVolume::forget(uint32_t lba, uint32_t count) {
  if (cache_.empty()) return;
  for (uint32_t i = 0; i < count; ++i) cache_.erase(lba + i);
}

// The order of the writes keeps the volume sound when one of them fails, as far as it can:
// first the FAT with the clusters taken into use (a freed cluster still marked as it was),
// then the sectors of newly taken clusters, then the other directory sectors, and last the
// FAT with the freed clusters. A failure stops there; while no sector that may point at a
// new cluster has been written, the FAT goes back to what the image held, so a failed
// operation leaves no entry pointing at a free cluster and no lost cluster behind. Every
// cached state is then dropped: the driver goes on from what the image holds.
int FatVolume::commit() {
  if (!image_) return 0;
  const bool fat_changes = fat_loaded_ && any_fat_dirty_;
  // Clusters whose entries lie in each dirty FAT sector.
  auto clusters_of = [&](uint32_t sec, uint32_t& lo, uint32_t& hi) {
    uint64_t first = g_.fat16 ? sec * 256ull : (sec * 512ull * 2) / 3;
    uint64_t last = g_.fat16 ? sec * 256ull + 255 : ((sec + 1) * 512ull * 2) / 3 + 1;
    lo = static_cast<uint32_t>(first > 0 ? first - (g_.fat16 ? 0 : 1) : 0);
    if (lo < 2) lo = 2;
    hi = static_cast<uint32_t>(std::min<uint64_t>(last, g_.cluster_count + 1));
  };
  std::vector<uint8_t> dirty = fat_changes ? fat_dirty_ : std::vector<uint8_t>();
  // Writes the dirty FAT sectors of `fat` to every copy (with `changed_only` those that
  // differ from what the image holds); runs of sectors go out in one write per copy.
  auto write_fat = [&](const std::vector<uint8_t>& fat, const std::vector<uint8_t>* base) {
    int err = 0;
    auto wanted = [&](uint32_t i) {
      return dirty[i] && !(base && std::memcmp(fat.data() + i * 512ull, base->data() + i * 512ull, 512) == 0);
    };
    for (uint32_t i = 0; i < dirty.size(); ++i) {
      if (!wanted(i)) continue;
      uint32_t j = i;
      while (j + 1 < dirty.size() && wanted(j + 1)) ++j;
      for (uint32_t k = 0; k < g_.fat_count; ++k) {
        uint8_t st = image_->write(g_.reserved_sectors + k * g_.sectors_per_fat + i, j - i + 1,
                                   fat.data() + static_cast<size_t>(i) * 512);
        if (st && !err) err = dos_error_of_status(st, true);
      }
      i = j;
    }
    return err;
  };
  // Directory sectors as the image held them before, to put back after a failure.
  std::vector<std::pair<uint32_t, std::array<uint8_t, 512>>> before;
  auto fail = [&](int err, bool restore_fat) {
    for (auto& [lba, data] : before) image_->write(lba, 1, data.data());
    if (restore_fat) write_fat(fat_disk_, nullptr);
    drop_caches();
    return err;
  };
  std::vector<uint8_t> taken;  // the FAT with new clusters in use and freed ones kept
  bool allocates = false;
  if (fat_changes) {
    taken = fat_disk_;
    for (uint32_t i = 0; i < dirty.size(); ++i) {
      if (!dirty[i]) continue;
      uint32_t lo = 0, hi = 0;
      clusters_of(i, lo, hi);
      for (uint32_t c = lo; c <= hi; ++c) {
        uint32_t v = entry_in(fat_, g_.fat16, c);
        if (v == 0) continue;
        if (entry_in(fat_disk_, g_.fat16, c) != v) {
          put_entry(taken, g_.fat16, c, v);
          allocates = true;
        }
      }
    }
    if (allocates) {
      if (int e = write_fat(taken, &fat_disk_)) return fail(e, true);
    }
  }
  // Directory and boot sectors: those of clusters just taken first (nothing points at them
  // yet), then the others in the order of the disk.
  std::vector<uint32_t> fresh, others;
  for (auto& [lba, c] : cache_) {
    if (!c.dirty) continue;
    bool is_new = false;
    if (fat_changes && lba >= g_.first_data_sector && g_.sectors_per_cluster) {
      uint32_t cl = 2 + (lba - g_.first_data_sector) / g_.sectors_per_cluster;
      is_new = valid_cluster(cl) && entry_in(fat_disk_, g_.fat16, cl) == 0 &&
               entry_in(fat_, g_.fat16, cl) != 0;
    }
    (is_new ? fresh : others).push_back(lba);
  }
  std::sort(fresh.begin(), fresh.end());
  std::sort(others.begin(), others.end());
  for (uint32_t lba : fresh) {
    if (uint8_t st = image_->write(lba, 1, cache_[lba].data.data()))
      return fail(dos_error_of_status(st, true), allocates);
    cache_[lba].dirty = false;
  }
  // These sectors change together (an entry and the slots of its long name, the old and the
  // new place of a moved entry): after a failure the ones written go back to what they held.
  bool can_undo = true;
  for (size_t n = 0; n < others.size(); ++n) {
    std::array<uint8_t, 512> old{};
    bool have_old = image_->read(others[n], 1, old.data()) == 0;
    if (uint8_t st = image_->write(others[n], 1, cache_[others[n]].data.data())) {
      if (!can_undo) before.clear();
      return fail(dos_error_of_status(st, true), allocates && can_undo);
    }
    if (have_old) before.emplace_back(others[n], old);
    else can_undo = false;
    cache_[others[n]].dirty = false;
  }
  if (fat_changes) {
    // Last the freed clusters; the directory goes back when they cannot be freed.
    if (int e = write_fat(fat_, &taken)) {
      if (!can_undo) before.clear();
      return fail(e, can_undo);
    }
    for (uint32_t i = 0; i < dirty.size(); ++i)
      if (dirty[i]) std::memcpy(fat_disk_.data() + i * 512ull, fat_.data() + i * 512ull, 512);
    std::fill(fat_dirty_.begin(), fat_dirty_.end(), 0);
    any_fat_dirty_ = false;
  }
  return 0;
}

int FatVolume::flush() {
  int e = commit();
  drop_caches();
  return e;
}

void FatVolume::drop_caches() {
  cache_.clear();
  fat_loaded_ = false;
  any_fat_dirty_ = false;
  fat_.clear();
  fat_dirty_.clear();
  fat_disk_.clear();
}

void FatVolume::media_changed() {
  drop_caches();
  next_fit_ = 2;
}

}  // namespace kv::dos
