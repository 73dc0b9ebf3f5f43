#include "mapgen/shuffle.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <cstddef>
#include <thread>
#include <utility>
#include <vector>

#include "mapgen/parallel.h"

namespace quarnel {
namespace {

unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// A line of the sort: the first eight folded bytes of the line (zeros past its end) and its
// position. Prefixes that differ are in text order already; equal ones leave it to the lines,
// then the positions, so the order is that of a stable sort and no two records tie.
struct Entry {
  std::uint64_t prefix;
  std::size_t index;
};

// How many lines ahead the loops over a whole list ask for the bytes they will need.
constexpr std::size_t kPrefetchAhead = 16;

}  // namespace

std::string SetFirstWordInt(std::string_view line, std::int32_t value) {
  return SetWordInt(Blanks(), line, 1, value, 0);
}

void SetFirstWordIntInPlace(std::string& line, std::int32_t value) {
  if (line.empty() || line.front() == ' ' || line.front() == '\t' || line.back() == ' ') {
    line = SetFirstWordInt(line, value);
    return;
  }
  // The first word runs from the start to the first blank; SetFirstWordInt would keep every
  // byte after it, and trimming would remove nothing.
  char digits[16];
  const std::size_t count =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  const std::size_t wordEnd = std::min(line.find_first_of(" \t"), line.size());
  const std::size_t needed = line.size() - wordEnd + count;
  if (needed <= line.capacity()) {
    line.replace(0, wordEnd, digits, count);
    return;
  }
  std::string grown;
  grown.reserve(needed);
  grown.append(digits, count).append(line, wordEnd);
  line = std::move(grown);
}

void SetRandomKeys(RandomSource& random, TextLines& lines, unsigned threads) {
  std::vector<std::int32_t> keys(lines.size());
  for (auto& key : keys) key = RandomInt(random, 1, 999999999);
  ForEachPiece(lines.size(), threads, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      PrefetchLine(lines, i + kPrefetchAhead, end);
      SetFirstWordIntInPlace(lines[i], keys[i]);
    }
  });
}

void RenumberLines(TextLines& lines, unsigned threads) {
  ForEachPiece(lines.size(), threads, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      PrefetchLine(lines, i + kPrefetchAhead, end);
      SetFirstWordIntInPlace(lines[i], static_cast<std::int32_t>(i + 1));
    }
  });
}

bool TextOrderLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

void SortLinesInTextOrder(TextLines& lines, unsigned threads) {
  const std::size_t n = lines.size();
  std::vector<Entry> entries(n);
  ForEachPiece(n, threads, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      std::uint64_t prefix = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        prefix = prefix << 8 | (k < lines[i].size() ? Fold(lines[i][k]) : 0);
      }
      entries[i] = {prefix, i};
    }
  });
  const auto less = [&lines](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (TextOrderLess(lines[a.index], lines[b.index])) return true;
    if (TextOrderLess(lines[b.index], lines[a.index])) return false;
    return a.index < b.index;
  };

  // Sorted runs, one per thread, then merged in pairs until one run is left. The records
  // never tie, so every split gives the same order.
  std::vector<std::size_t> bounds = {0};
  ForEachPiece(n, threads, [&](std::size_t, std::size_t begin, std::size_t end) {
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(begin),
              entries.begin() + static_cast<std::ptrdiff_t>(end), less);
  });
  const std::size_t pieces = PieceCount(n, threads);
  for (std::size_t p = 1; p <= pieces; ++p) bounds.push_back(PieceBegin(n, pieces, p));
  std::vector<Entry> merged(pieces > 1 ? n : 0);
  while (bounds.size() > 2) {
    std::vector<std::size_t> next = {0};
    std::vector<std::thread> workers;
    for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
      const std::size_t begin = bounds[r];
      const std::size_t middle = bounds[r + 1];
      const std::size_t end = r + 2 < bounds.size() ? bounds[r + 2] : middle;
      workers.emplace_back([&, begin, middle, end] {
        const auto at = [](std::vector<Entry>& v, std::size_t i) {
          return v.begin() + static_cast<std::ptrdiff_t>(i);
        };
        std::merge(at(entries, begin), at(entries, middle), at(entries, middle), at(entries, end),
                   at(merged, begin), less);
      });
      next.push_back(end);
    }
    for (auto& worker : workers) worker.join();
    entries.swap(merged);
    bounds = std::move(next);
  }

  TextLines sorted(n);
  ForEachPiece(n, threads, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) sorted[i] = std::move(lines[entries[i].index]);
  });
  lines = std::move(sorted);
}

namespace {

// Keys of up to nine digits, in text order: the digits as 1 to 10 in base 11, padded on the
// right with zeros to nine places. A key whose digits begin another's comes first, as its
// line does (the blank after it, or the line's end, is below every digit).
std::uint32_t KeyRank(std::int32_t key) {
  char digits[16];
  const auto count =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, key).ptr - digits);
  std::uint32_t rank = 0;
  for (std::size_t k = 0; k < 9; ++k) {
    rank = rank * 11 + (k < count ? static_cast<std::uint32_t>(digits[k] - '0') + 1 : 0);
  }
  return rank;
}

// The text after a line's first word (from the blank that ends it).
std::string_view AfterFirstWord(std::string_view line) {
  return line.substr(std::min(line.find_first_of(" \t"), line.size()));
}

// Sorts the records piece by piece on the pool, then merges the sorted runs in pairs until
// one is left. The records are distinct, so every split gives the same order.
void SortRecords(std::vector<std::uint64_t>& records, WorkerPool& pool) {
  const std::size_t n = records.size();
  ForEachPiece(pool, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    std::sort(records.begin() + static_cast<std::ptrdiff_t>(begin),
              records.begin() + static_cast<std::ptrdiff_t>(end));
  });
  const std::size_t pieces = PieceCount(n, pool.threads());
  std::vector<std::size_t> bounds;
  for (std::size_t p = 0; p <= pieces; ++p) bounds.push_back(PieceBegin(n, pieces, p));
  std::vector<std::uint64_t> merged(pieces > 1 ? n : 0);
  while (bounds.size() > 2) {
    const std::size_t pairs = bounds.size() / 2;  // an odd run at the end is copied over
    pool.Run(pairs, [&](std::size_t r) {
      const auto at = [](std::vector<std::uint64_t>& v, std::size_t i) {
        return v.begin() + static_cast<std::ptrdiff_t>(i);
      };
      const std::size_t begin = bounds[2 * r], middle = bounds[2 * r + 1];
      const std::size_t end = 2 * r + 2 < bounds.size() ? bounds[2 * r + 2] : middle;
      std::merge(at(records, begin), at(records, middle), at(records, middle), at(records, end),
                 at(merged, begin));
    });
    std::vector<std::size_t> next;
    for (std::size_t r = 0; r < bounds.size(); r += 2) next.push_back(bounds[r]);
    if (next.back() != n) next.push_back(n);
    records.swap(merged);
    bounds = std::move(next);
  }
}

}  // namespace

std::vector<std::int32_t> DrawKeys(RandomSource& random, std::size_t lines) {
  std::vector<std::int32_t> keys(lines);
  for (auto& key : keys) key = RandomInt(random, 1, 999999999);
  return keys;
}

namespace {

// The position in the list of `parts` taken one after another where each part begins, and
// the list's length last.
std::vector<std::size_t> PartStarts(std::span<const PackedLines> parts) {
  std::vector<std::size_t> starts = {0};
  for (const PackedLines& part : parts) starts.push_back(starts.back() + part.size());
  return starts;
}

// Line i of the parts taken one after another (starts: PartStarts).
std::string_view LineOfParts(std::span<const PackedLines> parts, std::span<const std::size_t> starts,
                             std::size_t i) {
  const std::size_t part =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
  return parts[part][i - starts[part]];
}

// What a tagged line becomes once numbered and split at its tag: for a line that begins with
// its first word, the number's digits then line[rest, end); for any other line the whole
// text, worked out the plain way.
struct NumberedLine {
  std::size_t rest = 0, end = 0;
  std::string whole;  // set for a line that does not begin with its first word
  bool plain = false;
  int owner = 0;
};

NumberedLine Numbered(std::string_view line, std::uint32_t number) {
  NumberedLine numbered;
  if (line.empty() || line.front() == ' ' || line.front() == '\t') {
    numbered.whole = SetFirstWordInt(line, static_cast<std::int32_t>(number));
    const std::optional<SplitLine> split = SplitOwnerTag(numbered.whole);
    if (!split) throw std::invalid_argument("no owner tag at the end of: " + std::string(line));
    numbered.plain = true;
    numbered.owner = split->owner;
    numbered.whole.resize(split->line.size());
    return numbered;
  }
  const std::optional<SplitLine> split = SplitOwnerTag(line);
  if (!split) throw std::invalid_argument("no owner tag at the end of: " + std::string(line));
  // The tag follows a blank, so it lies past the first word.
  numbered.rest = std::min(line.find_first_of(" \t"), line.size());
  numbered.end = split->line.size();
  numbered.owner = split->owner;
  return numbered;
}

std::size_t DigitsOf(std::uint32_t number) {
  std::size_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

}  // namespace

std::vector<std::uint32_t> KeyedOrder(std::span<const PackedLines> parts,
                                      std::span<const std::int32_t> keys, WorkerPool& pool) {
  const std::vector<std::size_t> starts = PartStarts(parts);
  const std::size_t n = starts.back();
  // A record is the key's rank above the line's position: sorted, they give the order of
  // the keys, lines of equal keys by position.
  std::vector<std::uint64_t> records(n);
  ForEachPiece(pool, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) records[i] = std::uint64_t{KeyRank(keys[i])} << 32 | i;
  });
  SortRecords(records, pool);
  std::vector<std::uint32_t> order(n);
  ForEachPiece(pool, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) order[i] = static_cast<std::uint32_t>(records[i]);
  });
  // Lines of equal keys (few: the keys are drawn from nearly a billion) go by the text after
  // their keys; the stable sort keeps equal texts by position.
  const auto rest = [&](std::uint32_t i) { return AfterFirstWord(LineOfParts(parts, starts, i)); };
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && records[j] >> 32 == records[i] >> 32) ++j;
    if (j - i > 1) {
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(i),
                       order.begin() + static_cast<std::ptrdiff_t>(j),
                       [&](std::uint32_t a, std::uint32_t b) { return TextOrderLess(rest(a), rest(b)); });
    }
    i = j;
  }
  return order;
}

namespace {

// Lines of the list made by PutInOrderNumbered that go through one bucket on their way: few
// enough that the buckets being emptied at one time stay small beside the list.
constexpr std::size_t kLinesPerBucket = 4096;
// Lines of a part that one task of PutInOrderNumbered takes.
constexpr std::size_t kLinesPerChunk = 8192;
// An entry of a bucket: the line's place in the list and its size, then its bytes.
constexpr std::size_t kEntryHead = 2 * sizeof(std::uint32_t);

// Memory mapped for one step and given back page by page as the step is done with each
// piece of it, so that what it gives back stops counting at once, whatever the heap would
// keep of a freed block.
class ReleasableBuffer {
 public:
  // Throws std::bad_alloc when the memory cannot be mapped.
  explicit ReleasableBuffer(std::size_t size) : size_(size) {
    if (size_ == 0) return;
    void* mapped = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(mapped);
  }
  ~ReleasableBuffer() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  ReleasableBuffer(const ReleasableBuffer&) = delete;
  ReleasableBuffer& operator=(const ReleasableBuffer&) = delete;

  char* data() { return data_; }

  // Gives back the whole pages inside [begin, end); their bytes are not read again.
  void Release(std::size_t begin, std::size_t end) {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = (begin + page - 1) / page * page, last = end / page * page;
    if (last > first) ::madvise(data_ + first, last - first, MADV_DONTNEED);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_;
};

// The bytes a numbered line takes in the list.
std::size_t NumberedSize(const NumberedLine& numbered, std::uint32_t number) {
  return numbered.plain ? numbered.whole.size() : DigitsOf(number) + numbered.end - numbered.rest;
}

// Writes the numbered line's bytes at out (NumberedSize of them).
void WriteNumbered(char* out, std::string_view line, const NumberedLine& numbered,
                   std::uint32_t number) {
  if (numbered.plain) {
    std::memcpy(out, numbered.whole.data(), numbered.whole.size());
    return;
  }
  out = std::to_chars(out, out + 16, number).ptr;
  std::memcpy(out, line.data() + numbered.rest, numbered.end - numbered.rest);
}

// Lines [begin, end) of one part.
struct Chunk {
  std::size_t part, begin, end;
};

}  // namespace

// The lines go to their places in two steps, so that the memory of the parts, of the lines
// on their way and of the list made stays about that of one of them: part by part each line
// is numbered and copied into the bucket of its place in the list (kLinesPerBucket places
// each, every bucket filled from its start, the part let go once copied), then bucket by
// bucket the lines are copied to their places and the bucket's memory given back. The work
// on the places of the list is done a bucket at a time, where its memory is close at hand.
PlanetList PutInOrderNumbered(std::span<PackedLines> parts, std::span<const std::uint32_t> order,
                              WorkerPool& pool) {
  const std::vector<std::size_t> starts = PartStarts(parts);
  const std::size_t n = starts.back();
  if (order.size() != n) throw std::invalid_argument("an order of another number of lines");
  std::vector<std::uint32_t> to(n);  // where each line goes
  ForEachPiece(pool, n, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) to[order[i]] = static_cast<std::uint32_t>(i);
  });
  std::vector<Chunk> chunks;
  std::vector<std::size_t> firstChunk;  // of each part, and the number of chunks last
  for (std::size_t p = 0; p < parts.size(); ++p) {
    firstChunk.push_back(chunks.size());
    for (std::size_t begin = 0; begin < parts[p].size(); begin += kLinesPerChunk) {
      chunks.push_back({p, begin, std::min(parts[p].size(), begin + kLinesPerChunk)});
    }
  }
  firstChunk.push_back(chunks.size());
  const std::size_t buckets = (n + kLinesPerBucket - 1) / kLinesPerBucket;
  const auto eachLine = [&](std::size_t c, auto&& body) {
    const Chunk& chunk = chunks[c];
    for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
      const std::string_view line = parts[chunk.part][i];
      const std::uint32_t at = to[starts[chunk.part] + i];
      body(line, at, Numbered(line, at + 1));
    }
  };

  // Room for what each chunk puts into each bucket: a line numbered and without its tag is
  // shorter than the line (its number has at most ten digits, its tag at least twelve
  // bytes), so the line's own size, read from the part without its bytes, will do.
  std::vector<std::uint64_t> into(chunks.size() * buckets);
  pool.Run(chunks.size(), [&](std::size_t c) {
    const Chunk& chunk = chunks[c];
    std::uint64_t* row = into.data() + c * buckets;
    for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
      row[to[starts[chunk.part] + i] / kLinesPerBucket] += kEntryHead + parts[chunk.part][i].size();
    }
  });
  // The buckets one after another, in each the room of each chunk in chunk order: where each
  // chunk begins to write into each bucket.
  std::vector<std::uint64_t> bucketBegin(buckets + 1);
  std::uint64_t room = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    bucketBegin[b] = room;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      const std::uint64_t size = into[c * buckets + b];
      into[c * buckets + b] = room;
      room += size;
    }
  }
  bucketBegin[buckets] = room;
  const std::vector<std::uint64_t> sliceBegin = into;  // `into` moves on to where each ends

  // Part by part, each line numbered and split at its tag into its bucket as an entry (its
  // place, its size, its bytes), its owner to its place.
  ReleasableBuffer bucketed(room);
  std::vector<std::uint8_t> owners(n);
  for (std::size_t p = 0; p < parts.size(); ++p) {
    pool.Run(firstChunk[p + 1] - firstChunk[p], [&](std::size_t k) {
      const std::size_t c = firstChunk[p] + k;
      std::uint64_t* row = into.data() + c * buckets;
      eachLine(c, [&](std::string_view line, std::uint32_t at, const NumberedLine& numbered) {
        const auto size = static_cast<std::uint32_t>(NumberedSize(numbered, at + 1));
        if (size > line.size()) throw std::logic_error("a numbered line longer than its line");
        char* out = bucketed.data() + row[at / kLinesPerBucket];
        std::memcpy(out, &at, sizeof at);
        std::memcpy(out + sizeof at, &size, sizeof size);
        WriteNumbered(out + kEntryHead, line, numbered, at + 1);
        row[at / kLinesPerBucket] += kEntryHead + size;
        owners[at] = static_cast<std::uint8_t>(numbered.owner);
      });
    });
    // Moved out and dropped: assigning an empty list would keep the part's buffer.
    const PackedLines gone = std::move(parts[p]);
  }

  // Bucket by bucket: the sizes of its places' lines, then their ends, then the lines copied
  // to their places and the bucket's memory given back.
  const auto eachEntry = [&](std::size_t b, auto&& body) {
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      for (std::uint64_t at = sliceBegin[c * buckets + b]; at < into[c * buckets + b];) {
        const char* entry = bucketed.data() + at;
        std::uint32_t place = 0, size = 0;
        std::memcpy(&place, entry, sizeof place);
        std::memcpy(&size, entry + sizeof place, sizeof size);
        body(place, std::string_view(entry + kEntryHead, size));
        at += kEntryHead + size;
      }
    }
  };
  std::vector<std::uint32_t> ends(n);
  std::vector<std::uint64_t> bucketBytes(buckets + 1);
  pool.Run(buckets, [&](std::size_t b) {
    eachEntry(b, [&](std::uint32_t place, std::string_view bytes) {
      ends[place] = static_cast<std::uint32_t>(bytes.size());
      bucketBytes[b + 1] += bytes.size();
    });
  });
  for (std::size_t b = 0; b < buckets; ++b) bucketBytes[b + 1] += bucketBytes[b];
  if (bucketBytes[buckets] > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("planet list past 4 GiB");
  }
  pool.Run(buckets, [&](std::size_t b) {
    std::uint64_t end = bucketBytes[b];
    for (std::size_t i = b * kLinesPerBucket; i < std::min(n, (b + 1) * kLinesPerBucket); ++i) {
      end += ends[i];
      ends[i] = static_cast<std::uint32_t>(end);
    }
  });
  PlanetList list = PlanetList::ForOverwrite(std::move(ends), std::move(owners));
  pool.Run(buckets, [&](std::size_t b) {
    eachEntry(b, [&](std::uint32_t place, std::string_view bytes) {
      std::memcpy(list.MutableBytes() + list.LineBegin(place), bytes.data(), bytes.size());
    });
    bucketed.Release(bucketBegin[b], bucketBegin[b + 1]);
  });
  return list;
}

}  // namespace quarnel
