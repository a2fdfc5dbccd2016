// Test support for the print run: host globals of a known company and
// warehouse, a small set of orders with every kind of reference, whole runs
// of EOC01 under the unattended back end with the statements as sent and
// what the user would have read, and a run object opened for driving its
// steps one by one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/backend.h"
#include "eoc01/state/run_state.h"
#include "platform/testing/testing.h"

namespace eoc01::test {

// GLO for company "C1", warehouse "B1", tramit mode 0, no new page per
// order, empty queues; ZAF cleared; GLOBALREQUEST 7 and GLOBALRESPONSE 9,
// so that a run's own values show.
void ResetHostGlobals();

// Two orders of C1/B1: O1 (tramit "1", origin "1": the requisition chain)
// and O2 (tramit "2", blank origin: the quotation chain), each with one
// line and one imputation line, with supplier P1, delivery party P2, unit
// U1, article ART1 (IVA16, 16 %), annex A1, requisition R1, quotation Q1.
void InsertOrders(eoc::test::TestDatabase& db);

// A test run on each database, with the host globals reset and the orders
// of InsertOrders in place.
class OrdersOnEachDatabase : public eoc::test::OnEachDatabase {
 protected:
  void SetUp() override;
};

// Answers for a run that prints nowhere: the printer destination and the
// preview declined.
eoc::platform::UnattendedAnswers QuietAnswers();

struct Outcome {
  int response = 0;
  std::vector<std::string> statements;  // every statement as sent, in order
  std::string messages;                 // what the unattended back end wrote
  std::string clipboard;
  std::vector<std::string> printed;  // GLO.QTX after the run
};

// One whole run of EOC01 on the calling thread under `answers`.
Outcome RunOnce(const eoc::platform::UnattendedAnswers& answers);

// A run state with the tables open and the report open and listing its
// pages, as EOC01 has them when it selects the orders.
class OpenRun {
 public:
  OpenRun();
  ~OpenRun();
  RunState& run() { return *run_; }
  // Reads the order row `cnsocp` into OCP and prints it.
  void PrintOrder(const std::string& cnsocp);

 private:
  std::unique_ptr<RunState> run_;
};

// The statements traced while `body` runs.
template <class Body>
std::vector<std::string> StatementsDuring(Body&& body);

std::vector<std::string> ReadTrace(std::FILE* trace);

template <class Body>
std::vector<std::string> StatementsDuring(Body&& body) {
  std::FILE* trace = std::tmpfile();
  eoc::platform::TraceStatementsTo(trace);
  body();
  eoc::platform::TraceStatementsTo(nullptr);
  std::vector<std::string> lines = ReadTrace(trace);
  std::fclose(trace);
  return lines;
}

}  // namespace eoc01::test
