# SPDX-License-Identifier: GPL-3.0-or-later
# A school's shared server: the PostgreSQL store, the machine's outbox and the sending thread.
find_package(Qt6 REQUIRED COMPONENTS Sql)
find_package(PostgreSQL REQUIRED)
add_library(hyakumasu_school STATIC
  records/schoolconfig.h records/schoolconfig.cpp
  records/runcodec.h records/runcodec.cpp
  records/pgstore.h records/pgstore.cpp
  records/outbox.h records/outbox.cpp
  records/schoolsync.h records/schoolsync.cpp
  records/schoolstore.h records/schoolstore.cpp
  records/rostercsv.h records/rostercsv.cpp
)
target_link_libraries(hyakumasu_school PUBLIC hyakumasu_records Qt6::Sql
  PRIVATE PostgreSQL::PostgreSQL)
