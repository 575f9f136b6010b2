// The tables of the mesh store: on large-page boundaries, grown without
// losing what they hold, and every refusal of memory reported, with each
// page handed back.
#include "convert/mesh_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "convert/mesh_input.h"
#include "tests/support/run_capture.h"
#include "textio/os.h"

namespace {

constexpr failure_location growing{7, "tests/mesh_store_test.cpp", no_connection};
constexpr std::size_t large_page = std::size_t(1) << 21;

// The real paging calls, counted; with a limit on single requests, or moves
// refused.
struct paging_record {
  std::size_t mapped = 0;    // bytes mapped so far
  std::size_t unmapped = 0;  // bytes handed back so far
  std::size_t largest_map = SIZE_MAX;
  bool refuse_moves = false;
  std::size_t put_in_place = 0;  // bytes readied ahead of use
};
paging_record paged;

void* counted_map(std::size_t bytes) {
  if (bytes > paged.largest_map) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = os::system_paging.map(bytes);
  if (p != nullptr) paged.mapped += bytes;
  return p;
}
void counted_unmap(void* at, std::size_t bytes) {
  paged.unmapped += bytes;
  os::system_paging.unmap(at, bytes);
}
void* counted_move(void* at, std::size_t bytes, std::size_t new_bytes, void* into) {
  if (paged.refuse_moves) {
    errno = ENOMEM;
    return nullptr;
  }
  void* p = os::system_paging.move(at, bytes, new_bytes, into);
  // The room moved into is replaced, not added: count it as handed back.
  if (p != nullptr) paged.mapped += new_bytes - bytes;
  if (p != nullptr && into != nullptr) paged.unmapped += new_bytes;
  return p;
}

void counted_put_in_place(void* at, std::size_t bytes) {
  paged.put_in_place += bytes;
  os::system_paging.put_in_place(at, bytes);
}

class paging : public testing::Test {
protected:
  paging() {
    paged = {};
    os::paging.map = counted_map;
    os::paging.unmap = counted_unmap;
    os::paging.move = counted_move;
    os::paging.put_in_place = counted_put_in_place;
  }
  ~paging() override { os::paging = os::system_paging; }
};

bool on_large_page_boundary(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % large_page == 0;
}

TEST_F(paging, tables_grow_on_large_page_boundaries_and_keep_their_contents) {
  {
    zeroed_table t(12345);
    EXPECT_TRUE(on_large_page_boundary(t.data()));
    t.reserve(12345, 12345, growing);
    std::memset(t.data(), 0x5a, 12345);
    // Past the first large page, twice over: the pages move, their contents stay.
    for (const std::size_t bytes : {3 * large_page + 1, 9 * large_page}) {
      SCOPED_TRACE(bytes);
      t.reserve(bytes, bytes, growing);
      EXPECT_TRUE(on_large_page_boundary(t.data()));
      const auto* b = static_cast<const unsigned char*>(t.data());
      EXPECT_EQ(b[0], 0x5a);
      EXPECT_EQ(b[12344], 0x5a);
      EXPECT_EQ(b[12345], 0);
      EXPECT_EQ(b[bytes - 1], 0);
    }
  }
  EXPECT_EQ(paged.mapped, paged.unmapped);
}

// A small mesh readies the pages its count asks for, not a whole stretch
// ahead; a large one readies a stretch at a time, never past its count.
TEST_F(paging, pages_readied_ahead_as_far_as_the_count_asks) {
  zeroed_table t(64 * large_page);
  t.reserve(24, 24, growing);
  EXPECT_EQ(paged.put_in_place, 4096u);
  const std::size_t whole = 10 * large_page + 100;
  for (std::size_t bytes = 4096 + 12; bytes <= whole; bytes += 4096)
    t.reserve(bytes, whole, growing);
  EXPECT_GE(paged.put_in_place, whole);
  EXPECT_LE(paged.put_in_place, whole + 4096);
}

// Without room for the alignment the table goes wherever the system puts it.
TEST_F(paging, no_room_for_alignment_is_no_failure) {
  paged.largest_map = large_page;
  {
    zeroed_table t(large_page);
    t.reserve(large_page, large_page, growing);
    std::memset(t.data(), 1, large_page);
    paged.largest_map = 0;  // grown by moving alone
    t.reserve(2 * large_page, 2 * large_page, growing);
    EXPECT_EQ(static_cast<const char*>(t.data())[large_page - 1], 1);
    EXPECT_EQ(static_cast<const char*>(t.data())[2 * large_page - 1], 0);
  }
  EXPECT_EQ(paged.mapped, paged.unmapped);
}

TEST_F(paging, no_memory_at_the_start_is_a_system_failure) {
  paged.largest_map = 0;
  const run_outcome r = run_capturing([] { zeroed_table t(4096); });
  EXPECT_EQ(r.status, status_system_failed);
  EXPECT_EQ(r.report, "Operating system error: Cannot allocate memory\nMemory allocation failed\n");
}

// A table that cannot grow is reported where it was asked to, and the room
// set aside for the move is handed back.
TEST_F(paging, growth_refused_is_reported_where_asked) {
  paged.refuse_moves = true;
  const run_outcome r = run_capturing([] {
    zeroed_table t(4096);
    t.reserve(3 * large_page, 3 * large_page, growing);
  });
  EXPECT_EQ(r.status, status_run_failed);
  EXPECT_EQ(r.report,
            "At line 7 of file tests/mesh_store_test.cpp\n"
            "Runtime error: Cannot allocate memory\n");
  EXPECT_EQ(paged.mapped, paged.unmapped);
}

// Element files whose last cell is the first past a table's first and second
// large page (12 bytes a cell: 2 MiB holds 174762 cells and two thirds), and
// the counts around them: the last cell gets its room like every other.
TEST(cell_table, last_cell_across_a_large_page) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("store-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (const std::int32_t count : {174762, 174763, 174764, 349525, 349526, 349527}) {
    SCOPED_TRACE(count);
    {
      std::string text = std::to_string(count) + "\n";
      for (std::int32_t k = 1; k <= count; ++k)
        text += "c " + std::to_string(k % 1000) + " 2 " + std::to_string(k) + " 0 0 0\n";
      std::ofstream("m.e", std::ios::binary) << text;
    }
    mesh_store mesh;
    const run_outcome r = run_capturing([&] { read_element_file(mesh, "m.e"); });
    EXPECT_FALSE(r.ended) << r.report;
    ASSERT_EQ(mesh.ncell, count);
    for (const std::int64_t k : {std::int64_t(1), std::int64_t(count - 1), std::int64_t(count)}) {
      const std::int32_t* c = mesh.corners(k);
      EXPECT_EQ(c[0], k % 1000 + 1);
      EXPECT_EQ(c[1], 3);
      EXPECT_EQ(c[2], k + 1);
    }
  }
  std::filesystem::current_path(was);
  std::filesystem::remove_all(dir);
}

}  // namespace
