# With the window built, the editor is also measured through the real Qt edit box.
if(KV_GUI)
  target_compile_definitions(bench_editor_launch PRIVATE KV_BENCH_QT_BOX=1)
endif()
