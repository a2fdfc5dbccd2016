# The headers include/ holds, each either installed (libeoc-dev, the
# contract an embedder builds on) or deliberately kept out of the install
# (what the tree's own programs share but no embedder may call). A header
# added under include/ goes into one of the two lists; headers_test fails
# for a header in neither, or a listed one that is gone.
set(EOC_INSTALLED_HEADERS
  include/eoc/contract_note.h
  include/eoc/embed.h
  include/eoc/eoc01.h
  include/eoc/export.h
  include/eoc/globals.h
  include/eoc/host_api/atomic_file.h
  include/eoc/host_api/backend.h
  include/eoc/host_api/connection.h
  include/eoc/host_api/device_answer.h
  include/eoc/host_api/end_request.h
  include/eoc/host_api/host.h
  include/eoc/host_api/host_path.h
  include/eoc/host_api/json_text.h
  include/eoc/host_api/library_version.h
  include/eoc/host_api/module.h
  include/eoc/host_api/page_folders.h
  include/eoc/host_api/per_order.h
  include/eoc/host_api/print.h
  include/eoc/host_api/private_runtime_dir.h
  include/eoc/host_api/qt_backend.h
  include/eoc/host_api/render.h
  include/eoc/host_api/run_result.h
  include/eoc/host_api/shown_value.h
  include/eoc/host_api/windows1252.h
  include/eoc/layout.h
  include/eoc/output.h
  include/eoc/queue.h
  include/eoc/records.h
  include/eoc/report.h
  include/eoc/services.h
  include/eoc/status.h
  include/eoc/table_decl.h
  include/eoc/tables.h
  include/eoc/thread_safety.h
  include/eoc/types.h
  include/eoc/version.h
)
set(EOC_INTERNAL_HEADERS)
