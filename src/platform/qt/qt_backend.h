// Qt backend.
