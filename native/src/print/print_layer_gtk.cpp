// The main-thread half of printing on GTK: WebKitGTK lays the page out into a PDF through
// GTK's file printer, one poppler + cairo pass scales it, keeps the chosen pages and
// stamps the page numbers, and libcups prints the result on the chosen destination.
#include "print/print_layer_gtk.h"

#include <cairo-pdf.h>
#include <cups/cups.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <poppler.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "print/background_hold.h"
#include "print/cups_job.h"
#include "print/page_layout.h"
#include "print/print_layer.h"
#include "print/printer_paper.h"

namespace lumora::print {
namespace {

template <class T>
struct GObjectUnref {
  void operator()(T* p) const { g_object_unref(p); }
};
template <class T>
using g_object_ptr = std::unique_ptr<T, GObjectUnref<T>>;

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using g_error_ptr = std::unique_ptr<GError, GErrorFree>;

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Runs `work` on the main thread's loop (from any thread).
void post_to_main(std::function<void()> work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// Reads the page rule and sets it aside so that it does not change the layout; several
// prints in flight share one set-aside, undone by the last of them. The engine fires its
// own beforeprint and afterprint (trusted events) around each layout. Its beforeprint
// reaches the page, which readies the whole document for paper (blocks kept off screen are
// built); its afterprint, which comes only after the rule is back, is kept from the page:
// the host tells the page once the job is with the print server, or that the print ended.
constexpr const char* kSetRuleAside = R"JS((() => {
  let hold = window.__lumoraPrintRuleHold;
  if (!hold) {
    hold = window.__lumoraPrintRuleHold = { count: 0, media: null, afterprint: 0 };
    window.addEventListener('afterprint', (event) => {
      if (!event.isTrusted || hold.afterprint === 0) return;
      hold.afterprint -= 1;
      event.stopImmediatePropagation();
    }, true);
  }
  hold.afterprint += 1;
  const el = document.getElementById('print-layout');
  const css = el instanceof HTMLStyleElement ? el.textContent || '' : '';
  if (el instanceof HTMLStyleElement) {
    if (hold.count === 0) hold.media = el.getAttribute('media');
    el.media = 'not all';
  }
  hold.count += 1;
  return JSON.stringify({ css, title: document.title || '' });
})())JS";

constexpr const char* kPutRuleBack = R"JS((() => {
  const hold = window.__lumoraPrintRuleHold;
  if (!hold || hold.count === 0) return;
  hold.count -= 1;
  if (hold.count > 0) return;
  const el = document.getElementById('print-layout');
  if (!(el instanceof HTMLStyleElement)) return;
  if (hold.media === null) el.removeAttribute('media'); else el.setAttribute('media', hold.media);
})())JS";

// The locale's paper, when neither the destination nor the system names one.
PaperPoints default_paper() {
  GtkPaperSize* paper = gtk_paper_size_new(gtk_paper_size_get_default());
  const PaperPoints points{gtk_paper_size_get_width(paper, GTK_UNIT_POINTS),
                           gtk_paper_size_get_height(paper, GTK_UNIT_POINTS)};
  gtk_paper_size_free(paper);
  return points;
}

struct Finished {
  PrintOutcome failure = PrintOutcome::not_finished;  // when not ok
  bool ok = false;
  uint32_t total = 0;  // the laid-out document's pages
};

// Scales each laid-out page by the factor, keeps the chosen pages and stamps "n / N".
Finished finish_pdf(const std::string& layout_pdf, const std::string& final_pdf, const PrintRequest& request,
                    const PageRule& rule, const LayoutPlan& plan) {
  Finished result;
  g_autofree char* uri = g_filename_to_uri(layout_pdf.c_str(), nullptr, nullptr);
  if (!uri) return result;
  g_object_ptr<PopplerDocument> doc(poppler_document_new_from_file(uri, nullptr, nullptr));
  if (!doc) return result;
  const int total = poppler_document_get_n_pages(doc.get());
  result.total = static_cast<uint32_t>(std::max(total, 0));
  const auto pages = select_pages(request.page_ranges, result.total);
  if (pages.empty()) {
    if (result.total > 0) result.failure = PrintOutcome::pages_out_of_range;
    return result;
  }
  std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy> surface(
      cairo_pdf_surface_create(final_pdf.c_str(), plan.sheet_width_pt, plan.sheet_height_pt));
  std::unique_ptr<cairo_t, CairoDestroy> cr(cairo_create(surface.get()));
  for (const uint32_t number : pages) {
    g_object_ptr<PopplerPage> page(poppler_document_get_page(doc.get(), static_cast<int>(number) - 1));
    if (!page) return result;
    double width = 0, height = 0;
    poppler_page_get_size(page.get(), &width, &height);
    const double sheet_w = width * plan.scale, sheet_h = height * plan.scale;
    cairo_pdf_surface_set_size(surface.get(), sheet_w, sheet_h);
    cairo_save(cr.get());
    cairo_scale(cr.get(), plan.scale, plan.scale);
    poppler_page_render_for_printing(page.get(), cr.get());
    cairo_restore(cr.get());
    if (rule.page_number) {
      const std::string text = std::to_string(number) + " / " + std::to_string(total);
      cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr.get(), rule.number_font_pt);
      cairo_set_source_rgb(cr.get(), rule.number_rgb[0], rule.number_rgb[1], rule.number_rgb[2]);
      cairo_text_extents_t extents;
      cairo_text_extents(cr.get(), text.c_str(), &extents);
      const double right = plan.number_right_pt + (sheet_w - plan.sheet_width_pt);
      const double baseline = plan.number_baseline_pt + (sheet_h - plan.sheet_height_pt);
      cairo_move_to(cr.get(), right - extents.x_advance, baseline);
      cairo_show_text(cr.get(), text.c_str());
    }
    cairo_show_page(cr.get());
  }
  cr.reset();
  cairo_surface_finish(surface.get());
  result.ok = cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
  return result;
}

// One print from hand-over to the completion script.
struct PrintTask {
  HostWindow* window = nullptr;
  g_object_ptr<WebKitWebView> view;
  PrintRequest request;
  bool holds = false;
  std::filesystem::path folder;
  PaperPoints paper;
  PageRule rule;
  LayoutPlan plan;
  std::string title;
  bool layout_failed = false;
  bool layout_over = false;  // the engine finished, or its web process went away
  gulong engine_gone = 0;    // the web view's handler for that, while the layout runs
  bool handed_over = false;  // the page has been told the job is with the print server
  bool ended = false;
};
using TaskPtr = std::shared_ptr<PrintTask>;

void set_background(WebKitWebView* view, const BackgroundColour& c) {
  const GdkRGBA rgba{c.red, c.green, c.blue, c.alpha};
  webkit_web_view_set_background_color(view, &rgba);
}

void give_back_background(PrintTask& task) {
  if (!task.holds) return;
  task.holds = false;
  if (auto colour = print_background_hold().give_back()) set_background(task.view.get(), *colour);
}

// Ends the print once: background back, temporary files gone, the page told.
void finish(const TaskPtr& task, PrintOutcome outcome, uint32_t pages = 0) {
  if (task->ended) return;
  task->ended = true;
  give_back_background(*task);
  std::error_code ignored;
  if (!task->folder.empty()) std::filesystem::remove_all(task->folder, ignored);
  task->window->eval_script(task->handed_over ? finished_script(outcome, pages) : completion_script(outcome, pages));
}

// The page is done with: its views may go back to how they were before the print.
void hand_over(const TaskPtr& task) {
  if (task->ended || task->handed_over) return;
  task->handed_over = true;
  // The print server has its own copy of the document, however long the job waits there.
  std::error_code ignored;
  if (!task->folder.empty()) std::filesystem::remove_all(task->folder, ignored);
  task->folder.clear();
  task->window->eval_script(afterprint_script());
}

std::string g_file_printer;  // GTK's print-to-file printer, once found

void with_file_printer(std::function<void(bool)> then) {
  if (!g_file_printer.empty()) return then(true);
  struct Search {
    std::function<void(bool)> then;
  };
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        (void)data;
        if (gtk_printer_is_virtual(printer) && gtk_printer_accepts_pdf(printer)) {
          g_file_printer = gtk_printer_get_name(printer);
          return TRUE;
        }
        return FALSE;
      },
      new Search{std::move(then)},
      [](gpointer data) {
        std::unique_ptr<Search> search(static_cast<Search*>(data));
        search->then(!g_file_printer.empty());
      },
      FALSE);
}

// The engine lays out one print at a time (a second print operation while one runs takes
// the web process down); later prints wait their turn here.
std::deque<TaskPtr> g_layout_queue;
bool g_layout_busy = false;

void read_page_rule(const TaskPtr& task);

void next_layout() {
  if (g_layout_busy || g_layout_queue.empty()) return;
  g_layout_busy = true;
  TaskPtr task = std::move(g_layout_queue.front());
  g_layout_queue.pop_front();
  read_page_rule(task);
}

void queue_layout(const TaskPtr& task) {
  g_layout_queue.push_back(task);
  next_layout();
}

void layout_done() {
  g_layout_busy = false;
  next_layout();
}

void submit(const TaskPtr& task) {
  // Poppler and CUPS work off the main thread; only the outcome comes back to it.
  std::thread([task] {
    const auto layout = (task->folder / "layout.pdf").string();
    const auto final_pdf = (task->folder / "print.pdf").string();
    const Finished finished = finish_pdf(layout, final_pdf, task->request, task->rule, task->plan);
    PrintOutcome outcome = finished.failure;
    if (finished.ok) {
      JobWatch watch;
      watch.handed_over = [task] { post_to_main([task] { hand_over(task); }); };
      outcome = submit_and_watch(final_pdf, task->request, task->title, watch).outcome;
    }
    post_to_main([task, outcome, pages = finished.total] { finish(task, outcome, pages); });
  }).detach();
}

// The layout is over: the web view's end no longer concerns this print.
void end_layout(const TaskPtr& task) {
  task->layout_over = true;
  if (task->engine_gone) g_signal_handler_disconnect(task->view.get(), task->engine_gone);
  task->engine_gone = 0;
}

void start_layout(const TaskPtr& task) {
  WebKitWebView* view = task->view.get();
  GtkPaperSize* paper = gtk_paper_size_new_custom("lumora-print", "Lumora print", task->plan.virtual_width_mm,
                                                  task->plan.virtual_height_mm, GTK_UNIT_MM);
  g_object_ptr<GtkPageSetup> setup(gtk_page_setup_new());
  gtk_page_setup_set_paper_size(setup.get(), paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(
      setup.get(), task->request.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  gtk_page_setup_set_top_margin(setup.get(), task->plan.margin_top_mm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup.get(), task->plan.margin_bottom_mm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup.get(), task->plan.margin_left_mm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup.get(), task->plan.margin_right_mm, GTK_UNIT_MM);

  g_object_ptr<GtkPrintSettings> settings(gtk_print_settings_new());
  g_autofree char* uri = g_filename_to_uri((task->folder / "layout.pdf").c_str(), nullptr, nullptr);
  gtk_print_settings_set_printer(settings.get(), g_file_printer.c_str());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set_orientation(
      settings.get(), task->request.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);

  WebKitSettings* view_settings = webkit_web_view_get_settings(view);
  webkit_settings_set_print_backgrounds(view_settings, TRUE);

  WebKitPrintOperation* operation = webkit_print_operation_new(view);
  webkit_print_operation_set_page_setup(operation, setup.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  struct Signals {
    TaskPtr task;
  };
  auto* holder = new Signals{task};
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
                     static_cast<Signals*>(data)->task->layout_failed = true;
                   }),
                   holder);
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
        const TaskPtr task = static_cast<Signals*>(data)->task;
        g_object_unref(op);
        if (task->layout_over) return;
        end_layout(task);
        webkit_web_view_evaluate_javascript(task->view.get(), kPutRuleBack, -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        if (task->layout_failed || !std::filesystem::exists(task->folder / "layout.pdf")) {
          finish(task, PrintOutcome::not_finished);
        } else {
          submit(task);
        }
        layout_done();
      }),
      holder, [](gpointer data, GClosure*) { delete static_cast<Signals*>(data); }, GConnectFlags(0));
  // An engine whose web process has gone never reports back: that print ends there, and
  // later prints go on. A layout that merely takes long (a long document, a busy machine) is
  // waited for.
  struct Ended {
    TaskPtr task;
  };
  task->engine_gone = g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        const TaskPtr task = static_cast<Ended*>(data)->task;
        end_layout(task);
        finish(task, PrintOutcome::not_finished);
        layout_done();
      }),
      new Ended{task}, [](gpointer data, GClosure*) { delete static_cast<Ended*>(data); }, GConnectFlags(0));
  webkit_print_operation_print(operation);
}

void read_page_rule(const TaskPtr& task) {
  struct Pending {
    TaskPtr task;
  };
  webkit_web_view_evaluate_javascript(
      task->view.get(), kSetRuleAside, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        const TaskPtr& task = pending->task;
        GError* raw_error = nullptr;
        g_object_ptr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
        g_error_ptr error(raw_error);
        std::string css;
        if (value && jsc_value_is_string(value.get())) {
          g_autofree char* text = jsc_value_to_string(value.get());
          const auto parsed = nlohmann::json::parse(text, nullptr, false);
          if (parsed.is_object()) {
            css = parsed.value("css", "");
            task->title = parsed.value("title", "");
          }
        }
        task->rule = parse_page_rule(css);
        task->plan = plan_layout(task->paper, task->request.landscape, task->request.scale_factor, task->rule);
        if (task->title.empty()) task->title = "Lumora";
        start_layout(task);
      },
      new Pending{task});
}

class GtkPrintLayer final : public PrintLayer {
 public:
  void print_on_ui_thread(HostWindow& window, const PrintRequest& request,
                          std::shared_ptr<ReplySender> reply) override {
    auto* view = static_cast<WebKitWebView*>(window.native_webview());
    if (!view || !WEBKIT_IS_WEB_VIEW(view)) return reply->refuse("Print did not start.");
    auto task = std::make_shared<PrintTask>();
    task->window = &window;
    task->view.reset(WEBKIT_WEB_VIEW(g_object_ref(view)));
    task->request = request;

    GdkRGBA current;
    webkit_web_view_get_background_color(view, &current);
    const auto taken =
        print_background_hold().take(BackgroundColour{current.red, current.green, current.blue, current.alpha});
    task->holds = taken.holds;
    if (taken.paint_white) set_background(view, {1, 1, 1, 1});

    GError* raw_error = nullptr;
    char* folder = g_dir_make_tmp("lumora-print-XXXXXX", &raw_error);
    g_error_ptr error(raw_error);
    if (!folder) {
      give_back_background(*task);
      return reply->refuse(error ? error->message : "Print did not start.");
    }
    task->folder = folder;
    g_free(folder);
    reply->succeed();

    // The destination's paper and state come from the print server, off the main thread.
    std::thread([task] {
      const DestinationPaper answer = destination_paper(task->request.printer);
      post_to_main([task, answer] {
        if (answer.state == DestinationPaper::State::no_server) return finish(task, PrintOutcome::no_server);
        if (answer.state == DestinationPaper::State::unavailable) {
          return finish(task, PrintOutcome::printer_unavailable);
        }
        task->paper = task->request.paper ? paper_points(*task->request.paper) : answer.paper.value_or(default_paper());
        with_file_printer([task](bool found) {
          if (!found) return finish(task, PrintOutcome::not_finished);
          queue_layout(task);
        });
      });
    }).detach();
  }
};

}  // namespace

void install_gtk_print_layer() {
  static GtkPrintLayer layer;
  install_print_layer(&layer);
}

}  // namespace lumora::print
