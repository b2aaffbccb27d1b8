#pragma once

#include <functional>
#include <string>

#include "print/page_layout.h"
#include "print/print_job.h"

struct cups_dest_s;

namespace lumora::print {

// The destination a printer name stands for ("queue" or "queue/instance"; the user's
// default when empty), or null when there is none. Free it with cupsFreeDests(1, dest).
cups_dest_s* find_destination(const std::string& printer);

// Whether the destination takes jobs now: a queue that is stopped or refuses jobs would
// hold a job rather than print it.
bool destination_takes_jobs(const cups_dest_s& dest);

struct JobWatch {
  // Called once the whole document is with the print server, before the watch begins.
  std::function<void()> handed_over;
};

struct CupsJobResult {
  PrintOutcome outcome = PrintOutcome::not_finished;
  int job_id = 0;  // 0 when no job was created
};

// Submits the finished PDF to the request's destination (its default when the name is
// empty) and watches the job until it has ended. A job the print server holds belongs to
// the print system and the user from then on: it is never withdrawn, however long it waits
// (a paused printer, a long queue). Blocks: run it off the main thread.
// The printer name reaches CUPS only as a destination name.
CupsJobResult submit_and_watch(const std::string& pdf_path, const PrintRequest& request, const std::string& title,
                               const JobWatch& watch = {});

}  // namespace lumora::print
