#include <gtest/gtest.h>

#include <thread>

#include "print/print_commands.h"
#include "print/print_layer.h"

namespace lumora::print {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The shell's side of the hand-over: run at once (main thread), drop, or run late.
class TestWindow : public HostWindow {
 public:
  enum class Mode { run_now, drop, run_late };
  explicit TestWindow(Mode mode) : mode_(mode) {}
  ~TestWindow() override {
    if (late_.joinable()) late_.join();
  }
  const std::string& label() const override { return label_; }
  void run_on_main_thread(std::function<void()> work) override {
    if (mode_ == Mode::run_now) work();
    if (mode_ == Mode::run_late) {
      late_ = std::thread([work = std::move(work)] {
        std::this_thread::sleep_for(300ms);
        work();
      });
    }
  }
  void eval_script(const std::string&) override {}
  void* native_webview() override { return nullptr; }

 private:
  Mode mode_;
  std::string label_ = "main";
  std::thread late_;
};

// Records what reached the main-thread half and answers as told.
class TestLayer : public PrintLayer {
 public:
  std::optional<std::string> refusal;
  std::optional<PrintRequest> seen;
  void print_on_ui_thread(HostWindow&, const PrintRequest& request, std::shared_ptr<ReplySender> reply) override {
    seen = request;
    if (refusal) {
      reply->refuse(*refusal);
    } else {
      reply->succeed();
    }
  }
};

class PrintDocument : public ::testing::Test {
 protected:
  void SetUp() override { install_print_layer(&layer); }
  void TearDown() override { install_print_layer(nullptr); }
  std::string run(TestWindow::Mode mode, const json* args, std::chrono::milliseconds wait = 5s) {
    TestWindow window(mode);
    auto status = print_document_with_wait(&window, args, wait);
    return status ? "ok" : status.error().message;
  }
  TestLayer layer;
};

TEST_F(PrintDocument, ArgumentAndCheckFailures) {
  const std::string prefix = "invalid args `job` for command `print_document`: ";
  EXPECT_EQ(print_document(nullptr, nullptr).error().message, "current webview is not a WebviewWindow");
  EXPECT_EQ(run(TestWindow::Mode::run_now, nullptr),
            prefix + "command print_document expected a value for key job but the IPC call used a bytes payload");
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), prefix + "command print_document missing required key job"},
      {json::array(), prefix + "command print_document missing required key job"},
      {json{{"Job", json::object()}}, prefix + "command print_document missing required key job"},
      {json{{"job", nullptr}}, prefix + "invalid type: null, expected struct PrintJob"},
      {json{{"job", json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})}},
       prefix + "invalid length 11, expected fewer elements in array"},
      {json{{"job", {{"copies", 2.0}}}}, prefix + "invalid type: floating point `2.0`, expected u32"},
      {json{{"job", {{"pages", "5-3"}}}}, "A page range has to start at the lower page."},
      {json{{"job", {{"printer", "a\nb"}, {"pages", "x"}}}}, "That printer name is not valid."},
  };
  for (const auto& [args, text] : cases) EXPECT_EQ(run(TestWindow::Mode::run_now, &args), text) << args.dump();
  EXPECT_FALSE(layer.seen) << "nothing reaches the print layer after a failed check";
}

TEST_F(PrintDocument, HandOverAndAnswer) {
  const json args = {{"job", json::array({" HP ", 2})}};
  EXPECT_EQ(run(TestWindow::Mode::run_now, &args), "ok");
  ASSERT_TRUE(layer.seen);
  EXPECT_EQ(layer.seen->printer, "HP");
  EXPECT_EQ(layer.seen->copies, 2u);

  layer.refusal = "Printing could not be set up. (0x00000000)";
  EXPECT_EQ(run(TestWindow::Mode::run_now, &args), *layer.refusal);
  layer.refusal.reset();

  // Run from another thread within the bound: the answer waits for it.
  EXPECT_EQ(run(TestWindow::Mode::run_late, &args, 3s), "ok");
}

TEST_F(PrintDocument, DidNotStart) {
  const json args = {{"job", json::object()}};
  // Dropped unrun: answered at once, without waiting out the bound.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(TestWindow::Mode::drop, &args, 5s), "Print did not start.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Not run within the bound: the late result is discarded.
  EXPECT_EQ(run(TestWindow::Mode::run_late, &args, 50ms), "Print did not start.");
  // No print layer in this process.
  install_print_layer(nullptr);
  EXPECT_EQ(run(TestWindow::Mode::run_now, &args), "Print did not start.");
}

}  // namespace
}  // namespace lumora::print
