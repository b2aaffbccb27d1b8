#include "print/cups_job.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "print/cups_handles.h"

namespace lumora::print {
namespace {

using Clock = std::chrono::steady_clock;

class Options {
 public:
  ~Options() { cupsFreeOptions(count_, options_); }
  void add(const std::string& name, const std::string& value) {
    count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
  }
  int count() const { return count_; }
  cups_option_t* get() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

}  // namespace

cups_dest_t* find_destination(const std::string& printer) {
  if (printer.empty()) return cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  const size_t slash = printer.find('/');
  const std::string queue = printer.substr(0, slash);
  if (slash != std::string::npos) {
    // CUPS hands out a queue for any instance name; only the user's own instances exist.
    const bool known = [&] {
      const DestList dests;
      return cupsGetDest(queue.c_str(), printer.c_str() + slash + 1, dests.count(), dests.get()) != nullptr;
    }();
    if (!known) return nullptr;
    return cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), printer.c_str() + slash + 1);
  }
  return cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr);
}

bool destination_takes_jobs(const cups_dest_t& dest) {
  const char* state = cupsGetOption("printer-state", dest.num_options, dest.options);
  const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest.num_options, dest.options);
  return !(state && std::string(state) == "5") && !(accepting && std::string(accepting) == "false");
}

namespace {

bool unavailable_status(ipp_status_t status) {
  return status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS || status == IPP_STATUS_ERROR_NOT_FOUND ||
         status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED;
}

struct JobState {
  bool readable = false;
  int state = 0;
};

JobState job_state(http_t* http, const char* printer_uri, int job_id) {
  IppPtr request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  IppPtr response(cupsDoRequest(http, request.release(), "/"));
  JobState out;
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) return out;
  ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
  if (!state) return out;
  out.readable = true;
  out.state = ippGetInteger(state, 0);
  return out;
}

void cancel_job(http_t* http, const char* printer_uri, int job_id) {
  IppPtr request(ippNewRequest(IPP_OP_CANCEL_JOB));
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri);
  ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  IppPtr response(cupsDoRequest(http, request.release(), "/"));
}

bool send_document(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int job_id, const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  if (cupsStartDestDocument(http, dest, info, job_id, "document.pdf", CUPS_FORMAT_PDF, 0, nullptr, 1) !=
      HTTP_STATUS_CONTINUE) {
    return false;
  }
  char buffer[65536];
  size_t n;
  bool written = true;
  while (written && (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    written = cupsWriteRequestData(http, buffer, n) == HTTP_STATUS_CONTINUE;
  }
  const ipp_status_t finished = cupsFinishDestDocument(http, dest, info);
  return written && finished <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

std::chrono::milliseconds poll_interval(Clock::duration elapsed) {
  using namespace std::chrono_literals;
  if (elapsed < 2s) return 40ms;
  if (elapsed < 30s) return 250ms;
  // A job may wait for hours behind a paused printer: it is looked at less often then.
  if (elapsed < 5min) return 1000ms;
  return 5000ms;
}

}  // namespace

CupsJobResult submit_and_watch(const std::string& pdf_path, const PrintRequest& request, const std::string& title,
                               const JobWatch& watch) {
  CupsJobResult result;
  HttpPtr http = connect_to_server(30000);
  if (!http) {
    result.outcome = PrintOutcome::no_server;
    return result;
  }
  DestPtr dest(find_destination(request.printer));
  if (!dest) {
    result.outcome = PrintOutcome::printer_unavailable;
    return result;
  }
  if (!destination_takes_jobs(*dest)) {
    result.outcome = PrintOutcome::printer_unavailable;
    return result;
  }
  InfoPtr info(cupsCopyDestInfo(http.get(), dest.get()));
  Options options;
  for (const auto& [name, value] : job_options(request)) options.add(name, value);
  // Like lp: the destination's own options (an instance's lpoptions) fill in the rest.
  for (int i = 0; i < dest->num_options; ++i) {
    if (!cupsGetOption(dest->options[i].name, options.count(), options.get())) {
      options.add(dest->options[i].name, dest->options[i].value);
    }
  }
  int job_id = 0;
  const ipp_status_t created =
      cupsCreateDestJob(http.get(), dest.get(), info.get(), &job_id, title.c_str(), options.count(), options.get());
  if (created > IPP_STATUS_OK_EVENTS_COMPLETE || job_id <= 0) {
    result.outcome = unavailable_status(created) ? PrintOutcome::printer_unavailable : PrintOutcome::not_finished;
    return result;
  }
  result.job_id = job_id;
  const char* uri_option = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  char uri[1024];
  if (uri_option) {
    std::snprintf(uri, sizeof uri, "%s", uri_option);
  } else {
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", dest->name);
  }
  if (!send_document(http.get(), dest.get(), info.get(), job_id, pdf_path)) {
    // Only a job whose document did not arrive whole is withdrawn: it was never handed over.
    cancel_job(http.get(), uri, job_id);
    result.outcome = PrintOutcome::not_finished;
    return result;
  }
  if (watch.handed_over) watch.handed_over();

  const auto start = Clock::now();
  int unreadable = 0;
  while (true) {
    const JobState job = job_state(http.get(), uri, job_id);
    if (!job.readable) {
      // A job whose state can no longer be read is given up after a few tries.
      if (++unreadable >= 3) return result;
    } else {
      unreadable = 0;
      switch (job.state) {
        case IPP_JSTATE_COMPLETED:
          result.outcome = PrintOutcome::printed;
          return result;
        case IPP_JSTATE_ABORTED:
        case IPP_JSTATE_CANCELED:
          return result;
        default:
          break;
      }
    }
    std::this_thread::sleep_for(poll_interval(Clock::now() - start));
  }
}

}  // namespace lumora::print
