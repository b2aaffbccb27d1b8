// Baseline: WebKitGTK printing a page straight to a PDF file through GTK's file printer,
// nothing else. Usage: plain_print <page.html> <out-folder> <runs>; prints one line of
// milliseconds per run (from the print call to the finished file).
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

std::string file_printer;
std::string folder;
int runs_left = 0;
int run_number = 0;
std::chrono::steady_clock::time_point started;
WebKitWebView* view = nullptr;

void print_once();

void on_finished(WebKitPrintOperation* op, gpointer) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::printf("%.1f\n", ms);
  std::fflush(stdout);
  g_object_unref(op);
  if (--runs_left > 0) {
    print_once();
  } else {
    gtk_main_quit();
  }
}

void print_once() {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_paper_size_free(a4);
  for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin, gtk_page_setup_set_left_margin,
                   gtk_page_setup_set_right_margin}) {
    set(setup, 16, GTK_UNIT_MM);
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  const std::string path = folder + "/plain-" + std::to_string(++run_number) + ".pdf";
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gtk_print_settings_set_printer(settings, file_printer.c_str());
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  g_free(uri);
  WebKitPrintOperation* op = webkit_print_operation_new(view);
  webkit_print_operation_set_page_setup(op, setup);
  webkit_print_operation_set_print_settings(op, settings);
  g_object_unref(setup);
  g_object_unref(settings);
  g_signal_connect(op, "finished", G_CALLBACK(on_finished), nullptr);
  started = std::chrono::steady_clock::now();
  webkit_print_operation_print(op);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s page.html out-folder runs\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  folder = argv[2];
  runs_left = std::atoi(argv[3]);
  gtk_enumerate_printers(
      [](GtkPrinter* p, gpointer) -> gboolean {
        if (gtk_printer_is_virtual(p) && gtk_printer_accepts_pdf(p)) {
          file_printer = gtk_printer_get_name(p);
          return TRUE;
        }
        return FALSE;
      },
      nullptr, nullptr, TRUE);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
  view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) print_once();
                   }),
                   nullptr);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(view, uri);
  g_free(uri);
  gtk_main();
  return 0;
}
