# The Qt backend's own tests run on Qt's offscreen platform.
target_link_libraries(${tname} PRIVATE kv_qt)
