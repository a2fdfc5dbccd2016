// Queues of a test's own on the test scripts' private CUPS scheduler
// (scripts/lib/cups_server.sh, CUPS_SERVER), and what the scheduler tells
// of a job.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace eoc::test {

// The device and driver of a cups-pdf queue, as lpadmin takes them.
inline constexpr const char* kPdfQueue = "-v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd";

// A queue made for the test under a name of its own (the tag, the process
// and a count) with the lpadmin options given (device, driver, defaults
// such as "-o job-hold-until-default=indefinite"), enabled; removed with
// its jobs when the object goes.
class CupsQueue {
 public:
  explicit CupsQueue(const std::string& tag, const std::string& lpadmin_options = kPdfQueue);
  CupsQueue(const CupsQueue&) = delete;
  CupsQueue& operator=(const CupsQueue&) = delete;
  ~CupsQueue();
  const std::string& name() const { return name_; }
  // Empty when the queue was made; otherwise lpadmin's words.
  const std::string& error() const { return error_; }

 private:
  std::string name_, error_;
};

// The attributes CUPS keeps of job `id` (Get-Job-Attributes), each value as
// text ("job-state" → "completed", "copies" → "3"); empty when CUPS does
// not know the job.
std::map<std::string, std::string> CupsJobAttributes(int id);

// The jobs `queue` ever took, finished or not, oldest first.
std::vector<int> CupsJobsOf(const std::string& queue);

}  // namespace eoc::test
