#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "embedded/file_table.h"
#include "embedded/serving.h"
#include "embedded/siphash.h"
#include "embedded/table_builder.h"

namespace lumora::embedded {
namespace {

std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

std::string text(const std::optional<std::vector<unsigned char>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// A table built the way the generator builds one, over files given as path -> contents.
class TestTable {
 public:
  explicit TestTable(std::map<std::string, std::string> files) {
    std::vector<std::string> paths;
    for (auto& [path, contents] : files) {
      paths.push_back(path);
      streams_.push_back(compress(contents));
    }
    layout_ = build_layout(paths);
    entries_.resize(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
      paths_.push_back(paths[k]);
    }
    for (std::size_t k = 0; k < paths.size(); ++k) {
      entries_[layout_.slot_of_key[k]] = {paths_[k], reinterpret_cast<const unsigned char*>(streams_[k].data()),
                                          streams_[k].size()};
    }
    table_ = {layout_.displacements, entries_, layout_.seed};
  }
  const EmbeddedFileTable& table() const { return table_; }
  // Overwrites the middle of one file's stream.
  void damage(std::size_t key) { streams_[key][streams_[key].size() / 2] ^= 0x5a; }

 private:
  std::vector<std::string> paths_, streams_;
  TableLayout layout_;
  std::vector<EmbeddedFile> entries_;
  EmbeddedFileTable table_;
};

TEST(SipHash13, IsDeterministicAndKeyed) {
  const auto a = siphash13_128("/index.html", 11, 0, 1);
  const auto b = siphash13_128("/index.html", 11, 0, 1);
  const auto c = siphash13_128("/index.html", 11, 0, 2);
  EXPECT_EQ(a.h1, b.h1);
  EXPECT_EQ(a.h2, b.h2);
  EXPECT_NE(a.h1, c.h1);
  EXPECT_NE(a.h1, a.h2);
}

TEST(EmbeddedTable, EveryPathLandsOnItsOwnEntry) {
  std::map<std::string, std::string> files;
  for (int i = 0; i < 300; ++i) files["/assets/chunk-" + std::to_string(i) + ".js"] = "chunk " + std::to_string(i);
  const TestTable t(files);
  EXPECT_EQ(t.table().displacements.size(), 60u);
  for (const auto& [path, contents] : files) EXPECT_EQ(text(t.table().lookup(path)), contents) << path;
  EXPECT_EQ(t.table().list().size(), 300u);
  for (const char* missing : {"/assets/chunk-300.js", "/ASSETS/chunk-1.js", "assets/chunk-1.js", "", "/"}) {
    EXPECT_FALSE(t.table().lookup(missing)) << missing;
  }
}

TEST(EmbeddedTable, ADamagedStreamIsNoFile) {
  const std::string big(5000, 'x');
  TestTable t(std::map<std::string, std::string>{{"/a.txt", big + "tail"}, {"/index.html", "<p>page</p>"}});
  t.damage(0);
  EXPECT_FALSE(t.table().lookup("/a.txt"));
  EXPECT_TRUE(t.table().find("/a.txt")) << "the record is there, only its stream is bad";
  EXPECT_EQ(text(t.table().lookup("/index.html")), "<p>page</p>");
  const auto served = serve(t.table(), "/a.txt");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->path, "/index.html") << "answered like a missing file: the page comes back";
}

TEST(BrotliDecode, RefusesTruncatedAndTrailingBytes) {
  const std::string stream = compress(std::string(10000, 'q') + "end");
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  EXPECT_EQ(brotli_decode({bytes, stream.size()})->size(), 10003u);
  EXPECT_FALSE(brotli_decode({bytes, stream.size() - 1}));
  std::string trailing = stream + "x";
  EXPECT_FALSE(brotli_decode({reinterpret_cast<const unsigned char*>(trailing.data()), trailing.size()}));
  EXPECT_FALSE(brotli_decode({}));
}

TEST(Serving, FollowsThePathRules) {
  const TestTable t(std::map<std::string, std::string>{{"/index.html", "page"},
                                                       {"/guide.html", "guide"},
                                                       {"/docs/index.html", "docs"},
                                                       {"/assets/app.js", "script"},
                                                       {"/a b.txt", "spaced"},
                                                       {"/100%.txt", "percent"}});
  const struct {
    const char* request;
    const char* served_path;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/INDEX.HTML", "/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/app.js/", "/assets/app.js"},
      {"/assets/missing.js", "/index.html"},
      {"/guide", "/guide.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/docs//", "/index.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/100%25.txt", "/100%.txt"},
      {"/100%.txt", "/100%.txt"},
      {"/%zz", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto served = serve(t.table(), c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.served_path) << c.request;
  }
  EXPECT_EQ(text(serve(t.table(), "/guide")->bytes), "guide");
  const TestTable no_page(std::map<std::string, std::string>{{"/other.html", "x"}});
  EXPECT_FALSE(serve(no_page.table(), "/")) << "no page at all";
}

TEST(Serving, ContentTypeComesFromTheFile) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-x.js", "text/javascript"},
      {"/assets/index-x.css", "text/css"},
      {"/favicon.png", "image/png"},
      {"/guide-mark.svg", "image/svg+xml"},
      {"/assets/KaTeX_Main.woff2", "font/woff2"},
      {"/assets/KaTeX_Main.woff", "font/woff"},
      {"/assets/KaTeX_Main.ttf", "font/ttf"},
      {"/UPPER.PNG", "image/png"},
      {"/noext", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BuiltinTable, HoldsEveryBuiltFileUnderItsExactName) {
  const std::filesystem::path dist = LUMORA_DIST_DIR;
  ASSERT_TRUE(std::filesystem::exists(dist / "index.html")) << "no built front end at " << dist;
  const EmbeddedFileTable& table = builtin_table();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string path = "/";
    path += std::filesystem::relative(entry.path(), dist).generic_string();
    const auto bytes = table.lookup(path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(text(bytes), read_file(entry.path())) << path;
  }
  EXPECT_EQ(table.list().size(), files);
  const auto page = serve(table, "/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->path, "/index.html");
  EXPECT_EQ(page->content_type, "text/html");
}

// The window serves requests on worker threads: the files the page asks for together are
// decoded at the same time, and each must come out whole and its own.
TEST(BuiltinTable, ServesEveryFileWholeWhileOtherThreadsServeTheRest) {
  const std::filesystem::path dist = LUMORA_DIST_DIR;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back("/" + std::filesystem::relative(entry.path(), dist).generic_string(), read_file(entry.path()));
  }
  ASSERT_FALSE(files.empty()) << "no built front end at " << dist;
  constexpr std::size_t kThreads = 8;
  std::vector<std::vector<std::string>> wrong(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread starts at another file, so different files decode at the same moment.
      for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [path, contents] = files[(i + t * files.size() / kThreads) % files.size()];
        const auto served = serve(builtin_table(), path);
        if (!served || served->path != path || std::string(served->bytes.begin(), served->bytes.end()) != contents)
          wrong[t].push_back(path);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t)
    EXPECT_TRUE(wrong[t].empty()) << "thread " << t << ": " << wrong[t].front();
}

}  // namespace
}  // namespace lumora::embedded
