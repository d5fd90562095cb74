# The main view drawn by the real Qt window on the offscreen platform.
target_link_libraries(${tname} PRIVATE kv_qt)
