// Doubly linked lists in memory: the title list (all live titles, sorted by
// upper-cased Aktienname), price series (newest first), report text lines
// and sorted name lists. Nodes live on the heap and never move, so a node
// pointer stays valid until that node is freed. A failed allocation never
// stops the program: the operation reports -203 (kOutOfMemory).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/result_codes.h"
#include "store/float48.h"
#include "store/price_file.h"
#include "store/title_file.h"

namespace zov {

// Start values of the lowest/highest results of the series builders.
inline constexpr double kSeriesLowStart = 9e10;
inline constexpr double kSeriesHighStart = 0.0;

struct TitleNode {
  CountedString<25> Aktienname;
  CountedString<8> DosName;
  CountedString<20> Branche;
  CountedString<1> IndexKz;
  CountedString<15> Boersenplatz;
  CountedString<6> WPK;
  std::int32_t RecordNumber = 0;  // record number in TITEL.DAT
  Float48 KursMin;
  Float48 KursMax;
  TitleNode* Prev = nullptr;
  TitleNode* Next = nullptr;
};

struct PriceNode {
  CountedString<8> Datum;  // DateKey
  Float48 Kurs;
  PriceNode* Next = nullptr;  // older
  PriceNode* Prev = nullptr;  // newer
};

struct TextLineNode {
  CountedString<80> Text;
  TextLineNode* Prev = nullptr;
  TextLineNode* Next = nullptr;
};

struct NameNode {
  CountedString<25> Name;
  NameNode* Prev = nullptr;
  NameNode* Next = nullptr;
};

// A list is its head and its remembered tail. It owns its nodes: they are
// freed by the Free... function or when the list goes out of scope.
template <class Node>
struct NodeList {
  Node* Head = nullptr;
  Node* Tail = nullptr;

  NodeList() = default;
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;
  NodeList(NodeList&& o) noexcept : Head(o.Head), Tail(o.Tail) { o.Head = o.Tail = nullptr; }
  NodeList& operator=(NodeList&& o) noexcept {
    if (this != &o) {
      Clear();
      Head = o.Head;
      Tail = o.Tail;
      o.Head = o.Tail = nullptr;
    }
    return *this;
  }
  ~NodeList() { Clear(); }
  bool empty() const { return Head == nullptr; }
  void Clear() {
    for (Node* n = Head; n;) {
      Node* next = n->Next;
      delete n;
      n = next;
    }
    Head = Tail = nullptr;
  }
};

using TitleList = NodeList<TitleNode>;
using PriceSeries = NodeList<PriceNode>;
using TextList = NodeList<TextLineNode>;
using NameList = NodeList<NameNode>;

// The title remembered between dialogs: a node of `Titles` and a copy of
// its Aktienname; none at start-up.
struct CurrentTitleRef {
  TitleNode* Node = nullptr;
  CountedString<25> Aktienname;
  void Set(TitleNode* node);  // nullptr clears
  void Clear() { Set(nullptr); }
};

// ---- title list ----

// Frees `list`, (re)opens TITEL.DAT (OpenTitleFile) and builds a node of
// every record not marked '*', in name order. Reading ends normally at the
// end of the file (a partial tail record is ignored). 0, the error of
// opening or reading, or -203; on failure the titles loaded so far stay in
// the list. CurrentTitle is looked up again by its name (cleared when it
// is gone).
[[nodiscard]] Status LoadTitleList(TitleList& list);
[[nodiscard]] Status LoadTitleList();  // the data set's list
// Brings the nodes of `list` up to the title file as another process left
// it, without freeing a node that is still linked: each node takes the
// fields of its record again (found by its number, or by its price file
// when the file was reorganised), new records get nodes, and a node whose
// title is gone leaves the list (RecordNumber -1; it stays readable until
// the list is loaded anew). A replaced title file is opened again.
// 0, an error of reading, or -203.
[[nodiscard]] Status RefreshTitleList(TitleList& list);
[[nodiscard]] Status RefreshTitleList();  // the data set's list
// A new unlinked node of rec with RecordNumber = TitleFilePosition();
// nullptr when memory runs out.
[[nodiscard]] TitleNode* MakeTitleNode(const TitleRecord& rec);
// Inserts in ascending order of UpCaseStr(Aktienname) as byte strings; a
// node goes before existing nodes of an equal name.
void InsertTitleSorted(TitleNode* node, TitleList& list);
void InsertTitleSorted(TitleNode* node);  // into the data set's list
// Takes a node out of the list (it is not freed).
void UnlinkTitle(TitleNode* node, TitleList& list);
void UnlinkTitle(TitleNode* node);  // from the data set's list
// Frees an unlinked node; clears CurrentTitle when it refers to it.
void FreeTitleNode(TitleNode* node);
// Frees every node (and clears CurrentTitle when it refers into the list).
void FreeTitleList(TitleList& list);
void FreeTitleList();  // the data set's list
// Copies the node fields of rec into node (not the links, not RecordNumber).
void CopyTitleFields(const TitleRecord& rec, TitleNode& node);

// First node whose trimmed upper-case Aktienname equals the trimmed upper-
// case name; nullptr when none.
TitleNode* FindTitleByName(std::string_view name, const TitleList& list);
TitleNode* FindTitleByName(std::string_view name);  // in the data set's list
// First node whose trimmed WPK equals the trimmed text; nullptr when none.
TitleNode* FindTitleByWPK(std::string_view wpk, const TitleList& list);
TitleNode* FindTitleByWPK(std::string_view wpk);  // in the data set's list

enum class StepDirection { Forward, Backward };
// Steps node one or more times in `dir` until it stands on a node whose
// IndexKz equals `filter` (the filter " " matches every node); when there
// is no further node it stays on the last (first) node and atEnd is set.
// A null node sets atEnd.
void StepTitle(StepDirection dir, std::string_view filter, TitleNode*& node, bool& atEnd);
// Paging of a picker window of `lines` lines starting at `top`: forward
// steps `lines` times; when that reaches the end, top becomes the start
// of the last full page (the end, stepped back lines - 1 times). Backward
// steps `lines` times, stopping at the first node. atEnd reports reaching
// the end (or start).
void StepTitlePage(StepDirection dir, std::string_view filter, int lines, TitleNode*& top,
                   bool& atEnd);

// ---- price series ----

// Loads the price file PricePath + dosName + ".KRS": the newest records
// of `kind` ('T', 'W', 'M', any case) with fromDate <= Datum (<= toDate
// unless toDate is "99999999"), at most maxCount, into `series` newest
// first (the series is emptied first). Empty dates mean open. On return
// fromDate/toDate hold the oldest and newest date taken (empty when none)
// and lowest/highest the extremes (9e10 and 0 when none). Result: count,
// -2 no such file (or an unsafe DosName), -99 empty file, -203, or a
// negated error number.
[[nodiscard]] int LoadPriceSeries(std::string_view dosName, std::int32_t maxCount, char kind,
                    std::string& fromDate, std::string& toDate, PriceSeries& series,
                    Float48& lowest, Float48& highest);
// Appends a node with rec's date and price; 0 or -203.
[[nodiscard]] int AddPriceNode(const PriceRecord& rec, PriceSeries& series);
[[nodiscard]] int AddPriceNode(std::string_view datum, const Float48& kurs, PriceSeries& series);
// Moving averages over windows of n prices of `source` (newest first), at
// most maxCount nodes, each dated like its newest price; the window sum is
// carried from window to window in Float48 arithmetic. Count or -203
// (a value that cannot be stored gives kFloat48Overflow negated).
[[nodiscard]] int MovingAverageSeries(int n, std::int32_t maxCount, const PriceSeries& source,
                        PriceSeries& out, Float48& lowest, Float48& highest);
// Each price divided by the price k nodes older, times 100, dated like the
// newer one; at most Config.AnalysisDays nodes. Count or -203. A zero
// older price gives the value 0.
[[nodiscard]] int RelativeSeries(int k, const PriceSeries& source, PriceSeries& out);
void FreePriceList(PriceSeries& series);

// ---- text lines and names ----

// Appends a line (cut to 80 characters); 0 or -203.
[[nodiscard]] int AddTextLine(std::string_view text, TextList& list);
void FreeTextList(TextList& list);
// A new unlinked node (name cut to 25 characters); nullptr when memory
// runs out.
[[nodiscard]] NameNode* MakeNameNode(std::string_view name);
// Same order rule as InsertTitleSorted.
void InsertNameSorted(NameNode* node, NameList& list);
void FreeNameList(NameList& list);

}  // namespace zov
