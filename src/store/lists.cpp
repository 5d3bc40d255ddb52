/*
 * Builds and keeps up the in-memory lists. The title list is loaded from or refreshed against the
 * title file, and price series are read backwards from a price file or derived from one as moving
 * averages or relative values; text and name lists are also kept here. Nodes come from NewNode,
 * which honours the limit set by SetNodeAllocationLimit. They are linked by Append, or by
 * InsertSorted, which orders them with CompareUpper. The data set's CurrentTitle points into the
 * title list, so freeing, loading and refreshing each leave it on a live node or clear it.
 */
#include "store/lists.h"


#include <array>
#include <map>
#include <memory>
#include <cerrno>
#include <new>
#include <vector>

#include "base/strings.h"
#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/test_hooks.h"

namespace zov {

namespace {

// -1 means no limit. A positive value counts down the allocations still allowed, and 0 makes every
// further NewNode return nullptr.
long g_allocLimit = -1;

template <class Node>
Node* NewNode() {
  if (g_allocLimit == 0) return nullptr;
  if (g_allocLimit > 0) --g_allocLimit;
  return new (std::nothrow) Node();
}

// UpCaseChar of every byte, looked up while sorting.
const std::array<unsigned char, 256>& UpperTable() {
  // Built once on first use. All 256 entries are filled, so any byte, including those above 127,
  // can index the table.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(UpCaseChar(static_cast<char>(i)));
    return t;
  }();
  return table;
}

// Compares two names in upper case as byte strings, without allocating.
int CompareUpper(std::string_view a, std::string_view b) {
  const auto& up = UpperTable();
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = up[static_cast<unsigned char>(a[i])];
    unsigned char y = up[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <class Node, class NameOf>
void InsertSorted(Node* node, NodeList<Node>& list, NameOf name) {
  node->Prev = node->Next = nullptr;
  if (!list.Head) {
    list.Head = list.Tail = node;
    return;
  }
  // This is the fast path for input already in order: a name strictly greater than the tail's is
  // appended without a walk. An equal name falls through, so it lands before its equals.
  if (CompareUpper(name(*list.Tail), name(*node)) < 0) {
    node->Prev = list.Tail;
    list.Tail->Next = node;
    list.Tail = node;
    return;
  }
  Node* at = list.Head;
  while (at && CompareUpper(name(*at), name(*node)) < 0) at = at->Next;
  // `at` exists: the tail is not smaller than the new name.
  node->Next = at;
  // Links the node in front of the first node whose name is not smaller, and makes it the head
  // when that node was the head.
  node->Prev = at->Prev;
  if (at->Prev) at->Prev->Next = node;
  else list.Head = node;
  at->Prev = node;
}

template <class Node>
void Append(Node* node, NodeList<Node>& list) {
  node->Next = nullptr;
  node->Prev = list.Tail;
  if (list.Tail) list.Tail->Next = node;
  else list.Head = node;
  list.Tail = node;
}

std::string_view TitleName(const TitleNode& n) { return n.Aktienname.View(); }

// Stable merge sort of a singly chained run (by Next) by upper-case name.
TitleNode* MergeSort(TitleNode* head, std::size_t len) {
  // A run of one node is cut off here by clearing its Next. This is what ends each half, since len
  // bounds the runs rather than a null link.
  if (len <= 1) {
    if (head) head->Next = nullptr;
    return head;
  }
  std::size_t half = len / 2;
  TitleNode* mid = head;
  // mid must be found before either half is sorted, because sorting rewrites the Next links.
  for (std::size_t i = 0; i < half; ++i) mid = mid->Next;
  TitleNode* a = MergeSort(head, half);
  TitleNode* b = MergeSort(mid, len - half);
  TitleNode dummy;
  TitleNode* tail = &dummy;
  while (a && b) {
    // b is taken only when strictly smaller, which keeps equal names in chain order and makes the
    // sort stable. Prev links stay stale until the caller relinks the nodes with Append.
    if (CompareUpper(TitleName(*b), TitleName(*a)) < 0) {
      tail->Next = b;
      b = b->Next;
    } else {
      tail->Next = a;
      a = a->Next;
    }
    tail = tail->Next;
  }
  tail->Next = a ? a : b;
  return dummy.Next;
}

bool FilterMatches(std::string_view filter, const TitleNode& n) {
  // A filter of one space matches every node. Any other filter must equal IndexKz exactly.
  return filter == " " || n.IndexKz.View() == filter;
}

}  // namespace

void SetNodeAllocationLimit(long n) { g_allocLimit = n < 0 ? -1 : n; }

void CurrentTitleRef::Set(TitleNode* node) {
  Node = node;
  // The name copy lets LoadTitleList find the title again after its node has been freed.
  if (node) Aktienname = node->Aktienname;
  else Aktienname.Set("");
}

// ---- title list ----

void CopyTitleFields(const TitleRecord& rec, TitleNode& node) {
  node.Aktienname = rec.Aktienname;
  node.DosName = rec.DosName;
  node.Branche = rec.Branche;
  node.IndexKz = rec.IndexKz;
  node.Boersenplatz = rec.Boersenplatz;
  node.WPK = rec.WPK;
  node.KursMin = rec.KursMin;
  node.KursMax = rec.KursMax;
}

TitleNode* MakeTitleNode(const TitleRecord& rec) {
  TitleNode* node = NewNode<TitleNode>();
  if (!node) return nullptr;
  CopyTitleFields(rec, *node);
  // RecordNumber is whatever TitleFilePosition() reports when this runs, not a value taken from
  // rec.
  node->RecordNumber = TitleFilePosition();
  return node;
}

void InsertTitleSorted(TitleNode* node, TitleList& list) {
  if (node) InsertSorted(node, list, TitleName);
}

void UnlinkTitle(TitleNode* node, TitleList& list) {
  if (!node) return;
  // A node without Prev moves Head only when it is the head, so unlinking an already unlinked node
  // leaves the list untouched.
  if (node->Prev) node->Prev->Next = node->Next;
  else if (list.Head == node) list.Head = node->Next;
  if (node->Next) node->Next->Prev = node->Prev;
  else if (list.Tail == node) list.Tail = node->Prev;
  node->Prev = node->Next = nullptr;
}

void FreeTitleNode(TitleNode* node) {
  if (!node) return;
  // Clearing before the delete keeps CurrentTitle from holding a dangling pointer.
  if (Data().CurrentTitle.Node == node) Data().CurrentTitle.Clear();
  delete node;
}

void FreeTitleList(TitleList& list) {
  for (TitleNode* n = list.Head; n;) {
    TitleNode* next = n->Next;
    FreeTitleNode(n);
    n = next;
  }
  list.Head = list.Tail = nullptr;
}

Status LoadTitleList(TitleList& list) {
  // The name is saved before FreeTitleList runs, because freeing the current node clears
  // CurrentTitle.
  bool hadCurrent = Data().CurrentTitle.Node != nullptr;
  CountedString<25> currentName = Data().CurrentTitle.Aktienname;
  FreeTitleList(list);
  Data().ParkedTitles.clear();

  Status result = OpenTitleFile();
  if (result.ok()) {
    // Nodes are chained newest-first, then sorted stably: titles of equal
    // upper-case name come out in reverse file order, just as inserting
    // them one by one with InsertTitleSorted would place them.
    constexpr std::int32_t kBlock = 1024;
    // The buffer is static, so its 1024 records are not on the stack; every call reuses it.
    static TitleRecord block[kBlock];
    TitleNode* chain = nullptr;
    std::size_t len = 0;
    for (std::int32_t first = 0;;) {
      std::int32_t got = 0;
      result = ReadTitleBlock(first, kBlock, block, got);
      if (!result.ok()) break;
      for (std::int32_t i = 0; i < got && result.ok(); ++i) {
        // Records marked '*' get no node, but they still count in the positions of later records.
        if (block[i].DeletionMark == '*') continue;
        TitleNode* node = NewNode<TitleNode>();
        if (!node) {
          result = TitleFileResult(kOutOfMemory, FileAction::Read);
          break;
        }
        CopyTitleFields(block[i], *node);
        node->RecordNumber = first + i;
        node->Next = chain;
        chain = node;
        ++len;
      }
      // A short block means the end of the file. On an error, the nodes built so far are still
      // sorted and kept by the code below.
      if (!result.ok() || got < kBlock) break;
      first += got;
    }
    for (TitleNode* n = MergeSort(chain, len); n;) {
      TitleNode* next = n->Next;
      Append(n, list);
      n = next;
    }
  }
  // FindTitleByName returns nullptr when the name is gone, and Set(nullptr) then clears
  // CurrentTitle.
  if (hadCurrent) Data().CurrentTitle.Set(FindTitleByName(currentName.View(), list));
  return result;
}

Status RefreshTitleList(TitleList& list) {
  if (TitleFileReplaced())
    if (Status st = OpenTitleFile(); !st.ok()) return st;
  std::int32_t count = 0;
  if (Status st = TitleRecordCount(count); !st.ok()) return st;
  // The whole file is read in one block. Records past `got` are dropped, and live() rejects record
  // numbers outside that range.
  std::vector<TitleRecord> recs(static_cast<std::size_t>(count));
  std::int32_t got = 0;
  if (count > 0)
    if (Status st = ReadTitleBlock(0, count, recs.data(), got); !st.ok()) return st;
  recs.resize(static_cast<std::size_t>(got));
  auto live = [&](std::int32_t r) { return r >= 0 && r < got && recs[static_cast<std::size_t>(r)].DeletionMark != '*'; };
  // Nodes and records are matched by DosName, trimmed and upper-cased.
  auto key = [](std::string_view dosName) { return UpCaseStr(Trim(dosName)); };
  std::vector<char> claimed(recs.size(), 0);
  std::vector<TitleNode*> nodes, moved;
  // The nodes are snapshotted first, because re-sorting below relinks the list while it is being
  // walked.
  for (TitleNode* n = list.Head; n; n = n->Next) nodes.push_back(n);
  // Pass 1: a node keeps its record number when that record is live, unclaimed and still has the
  // node's DosName. claimed stops two nodes from taking one record.
  for (TitleNode* n : nodes) {
    std::int32_t r = n->RecordNumber;
    if (live(r) && !claimed[static_cast<std::size_t>(r)] &&
        key(recs[static_cast<std::size_t>(r)].DosName.View()) == key(n->DosName.View()))
      claimed[static_cast<std::size_t>(r)] = 1;
    else
      moved.push_back(n);
  }
  // A reorganised file: a title is its price file.
  std::map<std::string, std::vector<std::int32_t>> byDosName;
  // Pass 2 runs only when some node lost its record: it indexes the unclaimed live records by
  // DosName, in file order. Example: a node at record 5 with DosName ABC, where record 5 now holds
  // XYZ and ABC sits at record 3, takes record 3.
  if (!moved.empty())
    for (std::int32_t r = 0; r < got; ++r)
      if (live(r) && !claimed[static_cast<std::size_t>(r)])
        byDosName[key(recs[static_cast<std::size_t>(r)].DosName.View())].push_back(r);
  for (TitleNode* n : moved) {
    // The -1 stays when no unclaimed record has the node's DosName.
    n->RecordNumber = -1;
    auto it = byDosName.find(key(n->DosName.View()));
    if (it == byDosName.end()) continue;
    for (std::int32_t r : it->second)
      if (!claimed[static_cast<std::size_t>(r)]) {
        claimed[static_cast<std::size_t>(r)] = 1;
        n->RecordNumber = r;
        break;
      }
  }
  for (TitleNode* n : nodes) {
    if (n->RecordNumber < 0) {
      // The node is parked rather than freed, so pointers to it held elsewhere stay valid until
      // the next LoadTitleList clears ParkedTitles.
      UnlinkTitle(n, list);
      if (Data().CurrentTitle.Node == n) Data().CurrentTitle.Clear();
      Data().ParkedTitles.emplace_back(n);
      continue;
    }
    const TitleRecord& rec = recs[static_cast<std::size_t>(n->RecordNumber)];
    // The names are compared before the fields are copied. Only a name change beyond letter case
    // moves the node to a new sorted place.
    const bool renamed = CompareUpper(TitleName(*n), rec.Aktienname.View()) != 0;
    CopyTitleFields(rec, *n);
    if (renamed) {
      UnlinkTitle(n, list);
      InsertTitleSorted(n, list);
    }
    if (Data().CurrentTitle.Node == n) Data().CurrentTitle.Set(n);
  }
  for (std::int32_t r = 0; r < got; ++r) {
    // Pass 4: each live record that no node claimed gets a new node in its sorted place. Running
    // out of memory returns at once.
    if (!live(r) || claimed[static_cast<std::size_t>(r)]) continue;
    TitleNode* node = NewNode<TitleNode>();
    if (!node) return TitleFileResult(kOutOfMemory, FileAction::Read);
    CopyTitleFields(recs[static_cast<std::size_t>(r)], *node);
    node->RecordNumber = r;
    InsertTitleSorted(node, list);
  }
  return {};
}

TitleNode* FindTitleByName(std::string_view name, const TitleList& list) {
  std::string want = UpCaseStr(Trim(name));
  // This is a linear walk that trims and upper-cases both sides, so " abc" finds "ABC".
  for (TitleNode* n = list.Head; n; n = n->Next)
    if (UpCaseStr(Trim(n->Aktienname.View())) == want) return n;
  return nullptr;
}

TitleNode* FindTitleByWPK(std::string_view wpk, const TitleList& list) {
  std::string want = Trim(wpk);
  for (TitleNode* n = list.Head; n; n = n->Next)
    if (Trim(n->WPK.View()) == want) return n;
  return nullptr;
}

void StepTitle(StepDirection dir, std::string_view filter, TitleNode*& node, bool& atEnd) {
  atEnd = false;
  if (!node) {
    atEnd = true;
    return;
  }
  for (;;) {
    // Non-matching nodes are stepped over. At the end, node stays on the last node reached,
    // whether or not it matches.
    TitleNode* next = dir == StepDirection::Forward ? node->Next : node->Prev;
    if (!next) {
      atEnd = true;
      return;
    }
    node = next;
    if (FilterMatches(filter, *node)) return;
  }
}

void StepTitlePage(StepDirection dir, std::string_view filter, int lines, TitleNode*& top,
                   bool& atEnd) {
  atEnd = false;
  for (int i = 0; i < lines && !atEnd; ++i) StepTitle(dir, filter, top, atEnd);
  // Example: lines = 10 and top on node 20 of 25. Five steps reach node 25 and set atEnd, then
  // nine steps back leave top on node 16, a full page of 16 to 25. atEnd stays set because the
  // back steps use their own flag.
  if (atEnd && dir == StepDirection::Forward) {
    bool atStart = false;
    for (int i = 0; i < lines - 1 && !atStart; ++i)
      StepTitle(StepDirection::Backward, filter, top, atStart);
  }
}

// ---- price series ----

int AddPriceNode(std::string_view datum, const Float48& kurs, PriceSeries& series) {
  PriceNode* node = NewNode<PriceNode>();
  if (!node) return kOutOfMemory;
  node->Datum.Set(datum);
  node->Kurs = kurs;
  Append(node, series);
  return 0;
}

int AddPriceNode(const PriceRecord& rec, PriceSeries& series) {
  return AddPriceNode(rec.Datum.View(), rec.Kurs, series);
}

void FreePriceList(PriceSeries& series) { series.Clear(); }

int LoadPriceSeries(std::string_view dosName, std::int32_t maxCount, char kind,
                    std::string& fromDate, std::string& toDate, PriceSeries& series,
                    Float48& lowest, Float48& highest) {
  FreePriceList(series);
  // Empty bounds become the widest keys. Dates are compared as byte strings.
  std::string from = fromDate.empty() ? "00000000" : fromDate;
  std::string to = toDate.empty() ? "99999999" : toDate;
  bool toOpen = to == "99999999";
  // kind is upper-cased, but each record's Kurstyp is compared as stored.
  kind = UpCaseChar(kind);
  double low = kSeriesLowStart, high = kSeriesHighStart;
  (void)EncodeFloat48(low, lowest);  // the start values fit
  (void)EncodeFloat48(high, highest);

  std::string path;
  // A path that cannot be formed, such as one from an unsafe DosName, gives kNoSuchRecord, and so
  // does a file that does not exist.
  if (!Data().PriceFilePath(dosName, path).ok()) return kNoSuchRecord;
  std::string os = ResolveExistingPath(path);
  if (os.empty()) return kNoSuchRecord;
  int fd = -1;
  if (int err = OpenFileForReading(os, fd); err != 0) return -err;
  PriceFile file;  // closes the descriptor on every path
  file.Fd = fd;
  std::int32_t n = 0;
  int rc = PriceRecordCount(file, n).code();
  if (rc != 0) return -rc;
  if (n == 0) return kEmptyPriceFile;

  // Backwards in growing blocks: the newest records come first, and a
  // short request costs a single read.
  std::vector<PriceRecord> buf;
  // Blocks are read from the end, each ending where the previous one began: 512, 1024 and so on,
  // up to 16384 records.
  std::int32_t block = 512;
  std::int32_t count = 0;
  std::string newest, oldest;
  std::int32_t end = n;  // records [0, end) are still unread
  while (end > 0 && count < maxCount) {
    std::int32_t first = std::max<std::int32_t>(0, end - block);
    std::int32_t want = end - first;
    buf.resize(static_cast<std::size_t>(want));
    std::int32_t got = 0;
    rc = ReadPriceBlock(file, first, want, buf.data(), got).code();
    if (rc != 0) return -rc;
    if (got < want) return -kReadPastEnd;
    // Records are taken newest first, so both the series and the maxCount limit start at the
    // file's end.
    for (std::int32_t i = want - 1; i >= 0 && count < maxCount; --i) {
      const PriceRecord& r = buf[static_cast<std::size_t>(i)];
      std::string_view d = r.Datum.View();
      if (r.Kurstyp != kind || d < from || (!toOpen && d > to)) continue;
      double v = r.Kurs.ToDouble();
      if (count == 0) {
        newest = d;
        // The extremes are those of the prices loaded, even of prices
        // beyond the start values.
        low = high = v;
        lowest = highest = r.Kurs;
      }
      oldest = d;
      ++count;
      if (v < low) {
        low = v;
        lowest = r.Kurs;
      }
      if (v > high) {
        high = v;
        highest = r.Kurs;
      }
      // kOutOfMemory is returned as is, and the nodes added so far stay in series.
      if (AddPriceNode(r, series) != 0) return kOutOfMemory;
    }
    end = first;
    if (block < (1 << 14)) block *= 2;
  }
  fromDate = oldest;
  toDate = newest;
  return count;
}

int MovingAverageSeries(int n, std::int32_t maxCount, const PriceSeries& source,
                        PriceSeries& out, Float48& lowest, Float48& highest) {
  FreePriceList(out);
  double low = kSeriesLowStart, high = kSeriesHighStart;
  (void)EncodeFloat48(low, lowest);  // the start values fit
  (void)EncodeFloat48(high, highest);
  // n < 1, or fewer than n prices, returns 0 with an empty out and the start extremes.
  if (n < 1) return 0;
  PriceNode* first = source.Head;
  PriceNode* last = nullptr;
  double sum = 0.0;
  int have = 0;
  for (PriceNode* p = source.Head; p && have < n; p = p->Next, ++have) {
    sum = Float48Add(sum, p->Kurs.ToDouble());
    last = p;
  }
  if (have < n) return 0;
  std::int32_t made = 0;
  while (made < maxCount) {
    Float48 avg;
    // Example: n = 3 and prices 10, 11, 12, 13, newest first. The first window gives 33 / 3 = 11,
    // dated like 10. The sum then becomes 33 - 10 + 13 = 36, giving 12 dated like 11. After that
    // last has no Next, and 2 is returned.
    if (EncodeFloat48(Float48Div(sum, n), avg) != 0) return -kFloat48Overflow;
    if (AddPriceNode(first->Datum.View(), avg, out) != 0) return kOutOfMemory;
    ++made;
    double v = avg.ToDouble();
    if (v < low) {
      low = v;
      lowest = avg;
    }
    if (v > high) {
      high = v;
      highest = avg;
    }
    if (!last->Next) break;
    // The window slides one price older: its newest price leaves and the next older one enters.
    sum = Float48Sub(sum, first->Kurs.ToDouble());
    sum = Float48Add(sum, last->Next->Kurs.ToDouble());
    first = first->Next;
    last = last->Next;
  }
  return made;
}

int RelativeSeries(int k, const PriceSeries& source, PriceSeries& out) {
  FreePriceList(out);
  if (k < 0) return 0;
  PriceNode* p = source.Head;
  PriceNode* q = source.Head;
  // q runs k nodes older than p. When the series has no more than k nodes, q is null and nothing
  // is made.
  for (int i = 0; i < k && q; ++i) q = q->Next;
  std::int32_t limit = Data().Config.AnalysisDays.Get();
  std::int32_t made = 0;
  while (q && made < limit) {
    double older = q->Kurs.ToDouble();
    // Example: k = 1 with prices 110 then 100 gives 110 / 100 * 100 = 110, dated like the 110
    // price. k = 0 gives 100 for every nonzero price.
    double value = older == 0.0 ? 0.0 : p->Kurs.ToDouble() / older * 100.0;
    Float48 f;
    if (EncodeFloat48(value, f) != 0) return -kFloat48Overflow;
    if (AddPriceNode(p->Datum.View(), f, out) != 0) return kOutOfMemory;
    ++made;
    p = p->Next;
    q = q->Next;
  }
  return made;
}

// ---- text lines and names ----

int AddTextLine(std::string_view text, TextList& list) {
  TextLineNode* node = NewNode<TextLineNode>();
  if (!node) return kOutOfMemory;
  node->Text.Set(text);
  Append(node, list);
  return 0;
}

void FreeTextList(TextList& list) { list.Clear(); }

NameNode* MakeNameNode(std::string_view name) {
  NameNode* node = NewNode<NameNode>();
  if (node) node->Name.Set(name);
  return node;
}

void InsertNameSorted(NameNode* node, NameList& list) {
  if (node) InsertSorted(node, list, [](const NameNode& n) { return n.Name.View(); });
}

void FreeNameList(NameList& list) { list.Clear(); }

}  // namespace zov
