// Runs against the private CUPS server that the test command starts (CUPS_SERVER and
// LUMORA_CUPS_OUT set); skipped when there is none. Each test adds queues of its own,
// so tests may run side by side.
#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "print/cups_job.h"
#include "print/print_commands.h"
#include "print/printer_paper.h"

namespace lumora::print {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* cups_out() { return std::getenv("LUMORA_CUPS_OUT"); }

// Runs a CUPS administration tool with fixed arguments (no shell).
int run_tool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // lpadmin warns that printer drivers are deprecated; the tests' queue needs its PPD.
    if (FILE* null = std::freopen("/dev/null", "w", stderr)) (void)null;
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrivateCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cups_out() || !std::getenv("CUPS_SERVER"))
      GTEST_SKIP() << "no private CUPS server (scripts/test.sh starts one)";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    prefix_ = std::string("T") + std::to_string(getpid()) + "_" + info->name() + "_";
    out_ = fs::path(cups_out()) / prefix_;
    fs::create_directories(out_);
    fs::permissions(out_, fs::perms::all);
  }
  void TearDown() override {
    for (const auto& q : queues_) run_tool({"lpadmin", "-x", q});
    std::error_code ignored;
    if (!out_.empty()) fs::remove_all(out_, ignored);
  }
  // A queue on the tests' backend; `query` as in "?fail" or "?hold=3".
  std::string add_queue(const std::string& name, const std::string& query = "") {
    const std::string queue = prefix_ + name;
    const std::string ppd = fs::path(LUMORA_SOURCE_DIR) / "../e2e/support/cups/lumora-pdf.ppd";
    EXPECT_EQ(run_tool({"lpadmin", "-p", queue, "-E", "-v", "lumora-file:" + out_.string() + query, "-P", ppd, "-o",
                        "printer-error-policy=abort-job"}),
              0);
    queues_.push_back(queue);
    return queue;
  }
  // A small real PDF of `pages` A4 pages, each with a line of text.
  std::string make_pdf(int pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int i = 1; i <= pages; ++i) {
      const std::string text = "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i) + ") Tj ET";
      const size_t page = objects.size() + 1;
      objects.push_back(
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
          std::to_string(page + 1) + " 0 R >>");
      objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
      kids += std::to_string(page) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
      offsets.push_back(pdf.size());
      pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
      char line[32];
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
      pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    const auto path = (out_ / "input.pdf").string();
    std::ofstream(path, std::ios::binary) << pdf;
    return path;
  }
  std::string printed(int job_id) const { return (out_ / ("job-" + std::to_string(job_id) + ".pdf")).string(); }
  std::string options_of(int job_id) const {
    std::ifstream in(out_ / ("job-" + std::to_string(job_id) + ".options"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string prefix_;
  fs::path out_;
  std::vector<std::string> queues_;
};

TEST_F(PrivateCups, ListsQueuesWithTheDefaultFirst) {
  auto listed = list_printers_json();
  ASSERT_TRUE(listed) << listed.error().message;
  const auto list = nlohmann::json::parse(listed.value());
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0]["name"], "Lumora_PDF");
  EXPECT_EQ(list[0]["default"], true);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_EQ(list[i]["default"], false) << list[i].dump();

  // The user's own choice of default (LPDEST) wins over the server's.
  const std::string office = add_queue("Office");
  setenv("LPDEST", office.c_str(), 1);
  auto chosen = list_printers_json();
  unsetenv("LPDEST");
  ASSERT_TRUE(chosen);
  const auto list2 = nlohmann::json::parse(chosen.value());
  EXPECT_EQ(list2[0]["name"], office);
  EXPECT_EQ(list2[0]["default"], true);
}

TEST_F(PrivateCups, InstancesAndTheUsersDefaultFromLpoptions) {
  const std::string office = add_queue("Office");
  const fs::path home = out_ / "home";
  fs::create_directories(home / ".cups");
  std::ofstream(home / ".cups" / "lpoptions")
      << "Dest " << office << "/draft page-border=double number-up=4\nDefault " << office << "/draft\n";
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  // The print system reads the user's files once per thread: ask from a fresh one.
  std::optional<Result<std::string>> listed;
  CupsJobResult printed;
  std::thread([&] {
    listed = list_printers_json();
    // A job for the instance carries the instance's options, the job's own first.
    PrintRequest request;
    request.printer = office + "/draft";
    request.pages_per_side = 2;
    printed = submit_and_watch(make_pdf(1), request, "instance");
  }).join();
  setenv("HOME", saved_home.c_str(), 1);
  ASSERT_EQ(printed.outcome, PrintOutcome::printed);
  EXPECT_THAT(options_of(printed.job_id), ::testing::HasSubstr("page-border=double"));
  EXPECT_THAT(options_of(printed.job_id), ::testing::HasSubstr("number-up=2"));
  ASSERT_TRUE(listed && *listed) << (listed ? listed->error().message : "");
  const auto list = nlohmann::json::parse(listed->value());
  EXPECT_EQ(list[0], (nlohmann::json{{"name", office + "/draft"}, {"default", true}}));
  EXPECT_NE(std::find(list.begin(), list.end(), nlohmann::json{{"name", office}, {"default", false}}), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), nlohmann::json{{"name", "Lumora_PDF"}, {"default", false}}),
            list.end());
}

TEST_F(PrivateCups, ServerWithoutQueuesListsNothing) {
  // A second private server of the tests' own, emptied of its queues.
  char dir[] = "/tmp/lumora-empty-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string script = fs::path(LUMORA_SOURCE_DIR) / "../e2e/support/services/cups.sh";
  const std::string sock = std::string(dir) + "/cups/cups.sock";
  ASSERT_EQ(run_tool({"env", std::string("LUMORA_SERVICES=") + dir, "bash", "-c", "source \"$0\"", script}), 0);
  for (const char* queue : {"Lumora_PDF", "Lumora_Office", "Lumora_Failing", "Lumora_Stopped", "Lumora_Closed",
                            "Lumora_Slow", "Lumora_Letter"}) {
    run_tool({"env", "CUPS_SERVER=" + sock, "lpadmin", "-x", queue});
  }
  const std::string saved = std::getenv("CUPS_SERVER");
  setenv("CUPS_SERVER", sock.c_str(), 1);
  std::optional<Result<std::string>> listed;
  std::thread([&] { listed = list_printers_json(); }).join();
  setenv("CUPS_SERVER", saved.c_str(), 1);
  run_tool({"bash", std::string(dir) + "/stop-cups.sh"});
  fs::remove_all(dir);
  ASSERT_TRUE(listed && *listed) << (listed ? listed->error().message : "");
  EXPECT_EQ(listed->value(), "[]");
}

TEST_F(PrivateCups, UnreachableServerIsSaidSo) {
  const std::string saved = std::getenv("CUPS_SERVER");
  setenv("CUPS_SERVER", (out_ / "no-such.sock").c_str(), 1);
  cupsSetServer(nullptr);
  auto listed = list_printers_json();
  setenv("CUPS_SERVER", saved.c_str(), 1);
  cupsSetServer(nullptr);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message, "No print server is reachable.");
}

TEST_F(PrivateCups, DestinationPaperIsThePrintersOwn) {
  const std::string a4 = add_queue("A4");
  const std::string letter = add_queue("Letter");
  ASSERT_EQ(run_tool({"lpadmin", "-p", letter, "-o", "PageSize=Letter"}), 0);
  const std::string stopped = add_queue("Paused");
  ASSERT_EQ(run_tool({"cupsdisable", stopped}), 0);
  struct Case {
    std::string printer;
    DestinationPaper::State state;
    double width, height;
  };
  const std::vector<Case> cases = {
      {a4, DestinationPaper::State::available, 595.3, 841.9},
      {letter, DestinationPaper::State::available, 612, 792},
      {stopped, DestinationPaper::State::unavailable, 0, 0},
      {prefix_ + "Missing", DestinationPaper::State::unavailable, 0, 0},
  };
  for (const auto& c : cases) {
    const auto answer = destination_paper(c.printer);
    EXPECT_EQ(answer.state, c.state) << c.printer;
    if (c.width == 0) continue;
    ASSERT_TRUE(answer.paper) << c.printer;
    EXPECT_NEAR(answer.paper->width, c.width, 0.1) << c.printer;
    EXPECT_NEAR(answer.paper->height, c.height, 0.1) << c.printer;
  }
}

TEST_F(PrivateCups, PrintsWithTheJobsOptions) {
  const std::string queue = add_queue("Main");
  PrintRequest request;
  request.printer = queue;
  request.copies = 2;
  request.grayscale = true;
  request.pages_per_side = 2;
  request.sides = Sides::two_sided_long_edge;
  request.paper = paper_size("letter");
  const auto result = submit_and_watch(make_pdf(3), request, "Report");
  ASSERT_EQ(result.outcome, PrintOutcome::printed);
  ASSERT_TRUE(fs::exists(printed(result.job_id)));
  const std::string options = options_of(result.job_id);
  EXPECT_NE(options.find("title=Report"), std::string::npos) << options;
  for (const char* option :
       {"print-color-mode=monochrome", "number-up=2", "sides=two-sided-long-edge", "media=na_letter_8.5x11in"}) {
    EXPECT_NE(options.find(option), std::string::npos) << option << " in " << options;
  }
}

TEST_F(PrivateCups, CopiesFollowCollation) {
  const std::string queue = add_queue("Copies");
  const auto pdf = make_pdf(2);
  for (const auto& [collate, order] : {std::pair{true, "1212"}, std::pair{false, "1122"}}) {
    PrintRequest request;
    request.printer = queue;
    request.copies = 2;
    request.collate = collate;
    const auto result = submit_and_watch(pdf, request, "copies");
    ASSERT_EQ(result.outcome, PrintOutcome::printed);
    // The printed pages, in order, as read back from the output.
    std::string pages;
    const std::string text_file = printed(result.job_id) + ".txt";
    ASSERT_EQ(run_tool({"pdftotext", printed(result.job_id), text_file}), 0);
    std::ifstream in(text_file);
    for (std::string word; in >> word;) {
      if (word != "Page") pages += word;
    }
    EXPECT_EQ(pages, order) << "collate " << collate;
  }
}

TEST_F(PrivateCups, FailuresAreReported) {
  const auto pdf = make_pdf(1);
  PrintRequest request;
  struct Case {
    std::string printer;
    PrintOutcome outcome;
  };
  const std::string stopped = add_queue("Stopped");
  const std::string closed = add_queue("Closed");
  ASSERT_EQ(run_tool({"cupsdisable", stopped}), 0);
  ASSERT_EQ(run_tool({"cupsreject", closed}), 0);
  const std::vector<Case> cases = {
      {add_queue("Failing", "?fail"), PrintOutcome::not_finished},
      {stopped, PrintOutcome::printer_unavailable},
      {closed, PrintOutcome::printer_unavailable},
      {prefix_ + "Missing", PrintOutcome::printer_unavailable},
      {"Lumora_PDF/no-such-instance", PrintOutcome::printer_unavailable},
  };
  for (const auto& c : cases) {
    request.printer = c.printer;
    EXPECT_EQ(submit_and_watch(pdf, request, "x").outcome, c.outcome) << c.printer;
  }
}

// A job the print server holds is the user's: a queue paused while it waits there (as a
// printer error also pauses it) keeps the job, and it prints once the queue goes on.
TEST_F(PrivateCups, JobWaitingInAPausedQueueIsKeptAndPrints) {
  const std::string queue = add_queue("Busy", "?hold=2");
  const auto pdf = make_pdf(1);
  PrintRequest request;
  request.printer = queue;
  // The first job keeps the queue busy; the second waits behind it while the queue is paused.
  std::thread first([&] { submit_and_watch(pdf, request, "first"); });
  std::atomic<bool> watching{false};
  std::atomic<bool> ended{false};
  CupsJobResult second;
  JobWatch watch;
  watch.handed_over = [&] { watching = true; };
  std::thread waiting([&] {
    second = submit_and_watch(pdf, request, "second", watch);
    ended = true;
  });
  while (!watching) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(run_tool({"cupsdisable", queue}), 0);
  // The watch polls several times a second: ample time for it to have withdrawn the job.
  std::this_thread::sleep_for(3s);
  EXPECT_FALSE(ended);
  run_tool({"cupsenable", queue});
  waiting.join();
  first.join();
  EXPECT_EQ(second.outcome, PrintOutcome::printed);
  EXPECT_TRUE(fs::exists(printed(second.job_id)));
}

}  // namespace
}  // namespace lumora::print
