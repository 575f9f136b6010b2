// make_mesh CELLS ROOT [DIGITS]: writes ROOT.e and ROOT.n, a synthetic mesh
// of about CELLS triangles in the layout the mesh generator writes, for
// benchmarks and for the large round-trip test. DIGITS (16 unless given) is
// the number of significant digits of every real: 7 writes them as a
// generator writing %e does (-9.985856e-01).
//
// The mesh is a structured grid of squares, each split by its diagonal into
// two triangles, with the interior nodes jittered a little so that the
// coordinates have no pattern. The jitter comes from a fixed seed: the same
// arguments always give the same bytes.
//
// Records, as the mesh generator writes them:
//   ROOT.e  "%4d: %4d %4d %4d  %4d %4d %4d  %4d %4d %4d  %18.15e %18.15e  %4d"
//           label, three corners (from 0), three neighbours (-1 on the
//           boundary), three side numbers, circumcentre x and y, marker
//   ROOT.n  "%4d:  %18.15e %18.15e  %d"
//           label, x, y, boundary marker
// (with DIGITS given, each %18.15e is %.<DIGITS-1>e),
// each file opened by its count alone on a line and closed by two comment
// lines. A 10-million-cell mesh is 1.6 GB of text, so every field is
// formatted with std::to_chars into one large buffer that is written out in
// big blocks.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Text collected in memory and written out in large blocks.
class out_file {
public:
  out_file(const std::string& path, int digits)
      : f_(std::fopen(path.c_str(), "wb")), path_(path), digits_(digits) {
    if (!f_) die("cannot create");
    buf_.resize(block + 256);
  }
  ~out_file() {
    flush();
    if (std::fclose(f_) != 0) die("cannot close");
  }
  out_file(const out_file&) = delete;
  out_file& operator=(const out_file&) = delete;

  void text(const char* t) {
    const std::size_t n = std::strlen(t);
    std::memcpy(at(), t, n);
    used_ += n;
  }
  void ch(char c) { buf_[used_++] = c; }

  // printf's %Wd: right-justified in W columns, longer numbers take more.
  void integer(std::int64_t v, int width) {
    char t[24];
    const auto r = std::to_chars(t, t + sizeof t, v);
    const int n = int(r.ptr - t);
    for (int i = n; i < width; ++i) ch(' ');
    std::memcpy(at(), t, std::size_t(n));
    used_ += std::size_t(n);
  }

  // printf's %18.15e (the number is always wider than 18 columns), or
  // %.<digits-1>e.
  void real(double v) {
    const auto r = std::to_chars(at(), at() + 40, v, std::chars_format::scientific, digits_ - 1);
    used_ = std::size_t(r.ptr - buf_.data());
  }

  // Called after each record: records are short, so a block is never overrun.
  void end_record() {
    ch('\n');
    if (used_ >= block) flush();
  }

private:
  static constexpr std::size_t block = std::size_t(1) << 22;

  char* at() { return buf_.data() + used_; }
  void flush() {
    if (used_ > 0 && std::fwrite(buf_.data(), 1, used_, f_) != used_) die("cannot write");
    used_ = 0;
  }
  [[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "make_mesh: %s %s\n", what, path_.c_str());
    std::exit(1);
  }

  std::FILE* f_;
  std::string path_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
  int digits_;
};

// splitmix64: small, fast and the same on every platform.
class random_bits {
public:
  explicit random_bits(std::uint64_t seed) : state_(seed) {}
  // Uniform in [-1, 1).
  double symmetric() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return double(z >> 11) * 0x1p-52 - 1.0;
  }

private:
  std::uint64_t state_;
};

struct point {
  double x, y;
};

point circumcentre(point a, point b, point c) {
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  const double d = 2 * (bx * cy - by * cx);
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  return {a.x + (cy * b2 - by * c2) / d, a.y + (bx * c2 - cx * b2) / d};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_mesh CELLS ROOT [DIGITS]\n");
    return 2;
  }
  const int digits = argc == 4 ? std::atoi(argv[3]) : 16;
  if (digits < 1 || digits > 17) {
    std::fprintf(stderr, "make_mesh: DIGITS from 1 to 17\n");
    return 2;
  }
  const long long wanted = std::atoll(argv[1]);
  const std::string root = argv[2];
  if (wanted < 2) {
    std::fprintf(stderr, "make_mesh: at least 2 cells\n");
    return 2;
  }

  // Squares nx by ny, two cells each, as near to square as the count allows.
  const long long squares = wanted / 2;
  long long ny = (long long)std::sqrt(double(squares));
  while (squares % ny != 0) --ny;
  const long long nx = squares / ny;
  const long long ncell = 2 * nx * ny;
  const long long nnode = (nx + 1) * (ny + 1);

  // A domain across the origin, so that coordinates take both signs.
  const double h = 1.0 / double(ny);
  const double x0 = -0.5 * double(nx) * h, y0 = -0.25;
  std::vector<point> xy(static_cast<std::size_t>(nnode));
  random_bits jitter(20240531);
  for (long long j = 0; j <= ny; ++j) {
    for (long long i = 0; i <= nx; ++i) {
      point p{x0 + double(i) * h, y0 + double(j) * h};
      if (i > 0 && i < nx && j > 0 && j < ny) {
        p.x += 0.2 * h * jitter.symmetric();
        p.y += 0.2 * h * jitter.symmetric();
      }
      xy[std::size_t(j * (nx + 1) + i)] = p;
    }
  }
  const auto node = [&](long long i, long long j) { return j * (nx + 1) + i; };

  // Square (i, j) holds cell 2s, corners (i,j) (i+1,j) (i+1,j+1), and cell
  // 2s+1, corners (i,j) (i+1,j+1) (i,j+1). Neighbour and side k lie opposite
  // corner k. Sides are numbered horizontal, then vertical, then diagonal.
  const long long horizontal = nx * (ny + 1), vertical = (nx + 1) * ny;
  const auto h_side = [&](long long i, long long j) { return j * nx + i; };
  const auto v_side = [&](long long i, long long j) { return horizontal + j * (nx + 1) + i; };
  const auto d_side = [&](long long i, long long j) { return horizontal + vertical + j * nx + i; };
  const auto lower = [&](long long i, long long j) { return 2 * (j * nx + i); };

  {
    out_file e(root + ".e", digits);
    e.integer(ncell, 0);
    e.end_record();
    for (long long j = 0; j < ny; ++j) {
      for (long long i = 0; i < nx; ++i) {
        const long long s = lower(i, j);
        const long long a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1),
                        d = node(i, j + 1);
        const long long right = i + 1 < nx ? lower(i + 1, j) + 1 : -1;
        const long long below = j > 0 ? lower(i, j - 1) + 1 : -1;
        const long long above = j + 1 < ny ? lower(i, j + 1) : -1;
        const long long left = i > 0 ? lower(i - 1, j) : -1;
        const long long cells[2][9] = {
            {a, b, c, right, s + 1, below, v_side(i + 1, j), d_side(i, j), h_side(i, j)},
            {a, c, d, above, left, s, h_side(i, j + 1), v_side(i, j), d_side(i, j)}};
        for (int t = 0; t < 2; ++t) {
          const long long* v = cells[t];
          e.integer(s + t, 4);
          e.ch(':');
          for (int k = 0; k < 9; ++k) {
            e.text(k % 3 == 0 && k > 0 ? "  " : " ");
            e.integer(v[k], 4);
          }
          const point cc =
              circumcentre(xy[std::size_t(v[0])], xy[std::size_t(v[1])], xy[std::size_t(v[2])]);
          e.text("  ");
          e.real(cc.x);
          e.ch(' ');
          e.real(cc.y);
          e.text("  ");
          e.integer((i + j + t) % 2, 4);  // material marker
          e.end_record();
        }
      }
    }
    e.text("----------------------------------------------------------------\n");
    e.text(("  Elements: " + std::to_string(ncell) + "\n").c_str());
  }
  {
    out_file n(root + ".n", digits);
    n.integer(nnode, 0);
    n.end_record();
    for (long long j = 0; j <= ny; ++j) {
      for (long long i = 0; i <= nx; ++i) {
        const point p = xy[std::size_t(node(i, j))];
        n.integer(node(i, j), 4);
        n.text(":  ");
        n.real(p.x);
        n.ch(' ');
        n.real(p.y);
        n.text("  ");
        n.integer(i == 0 || i == nx || j == 0 || j == ny ? 1 : 0, 0);
        n.end_record();
      }
    }
    n.text("----------------------------------------------------------------\n");
    n.text(("  Nodes: " + std::to_string(nnode) + "\n").c_str());
  }
  std::printf("%lld %lld\n", ncell, nnode);
  return 0;
}
