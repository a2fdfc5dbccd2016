/*
 * Makes print queues for tests and reads back what became of their jobs. Queues are made and
 * removed by shell commands through CommandOutput, while jobs are asked for through the CUPS
 * library. CupsJobsOf gives the ids that CupsJobAttributes takes.
 */
#include "platform/testing/cups_queue.h"

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/testing/testing.h"

namespace eoc::test {

CupsQueue::CupsQueue(const std::string& tag, const std::string& lpadmin_options) {
  static std::atomic<int> made{0};
  // Tag "hold" in process 4242 gives EOC_hold_4242_1, then EOC_hold_4242_2 for the next queue.
  name_ = "EOC_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++made);
  bool ok = false;
  // -E must follow -p: there it enables the queue, before it would ask for encryption.
  const std::string out =
      CommandOutput("lpadmin -p " + name_ + " -E " + lpadmin_options + " 2>&1", &ok);
  if (!ok) error_ = "lpadmin: " + out;
}

CupsQueue::~CupsQueue() {
  // The ";" lets the queue go even when cancel fails, as it may with no jobs.
  CommandOutput("cancel -a -x " + name_ + " 2>/dev/null; lpadmin -x " + name_ + " 2>/dev/null");
}

std::map<std::string, std::string> CupsJobAttributes(int id) {
  std::map<std::string, std::string> out;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  // cupsDoRequest frees the request, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    // Attributes without a name separate groups, and those outside the job group describe the
    // reply itself.
    if (!ippGetName(a) || ippGetGroupTag(a) != IPP_TAG_JOB) continue;
    char value[1024];
    ippAttributeString(a, value, sizeof value);
    out[ippGetName(a)] = value;
  }
  ippDelete(response);
  return out;
}

std::vector<int> CupsJobsOf(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users. A failure gives -1, which the reserve below must not
  // turn into a huge size.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<int> ids;
  ids.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) ids.push_back(jobs[i].id);
  cupsFreeJobs(n, jobs);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace eoc::test
