// Connecting to PostgreSQL. A server that refuses a connection for the
// moment (all its connection slots taken: SQLSTATE 53300, or starting up,
// shutting down or in recovery: 57P03) is asked again with growing waits,
// for at most kConnectPatience in all; any other failure (a wrong
// password, a database that does not exist, no server) is told at once.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "eoc/status.h"

// libpq's connection (libpq-fe.h), named here so that the header needs no
// libpq to be included.
typedef struct pg_conn PGconn;

namespace eoc::platform {

constexpr std::chrono::milliseconds kConnectPatience{5000};

// A connection to the server of `url` with the session settings every
// connection relies on, or the failure (its message masked of secrets).
// `pooled` tells whether a connection pooler stands between (the server
// process that answers is not the one the connection was given).
Status ConnectPostgres(const std::string& url, PGconn*& out, bool& pooled);

// libpq's message of a failed connection, written with every field
// (PQERRORS_VERBOSE), as the message its default form shows, with the
// server's SQLSTATE put in `sqlstate` (empty when the server sent none).
std::string ReadConnectFailure(std::string_view verbose, std::string& sqlstate);

}  // namespace eoc::platform
