# SPDX-License-Identifier: GPL-3.0-or-later
# A school's shared server: the PostgreSQL store, the machine's outbox and the sending thread.
find_package(Qt6 REQUIRED COMPONENTS Sql)
find_package(PostgreSQL REQUIRED)
add_library(hyakumasu_school STATIC
  records/schoolconfig.h records/schoolconfig.cpp
  records/pgstore.h records/pgstore.cpp
  records/outbox.h records/outbox.cpp
  records/schoolsync.h records/schoolsync.cpp
  records/schoolstore.h records/schoolstore.cpp
  records/rostercsv.h records/rostercsv.cpp
)
# Only libpq's header: the library (with its TLS and Kerberos ones) is loaded when a school's
# server is first asked, so that a family's machine never loads it.
target_link_libraries(hyakumasu_school PUBLIC hyakumasu_records Qt6::Sql)
target_include_directories(hyakumasu_school PRIVATE ${PostgreSQL_INCLUDE_DIRS})
