// Test helpers for TGleaner: every event written to a log in the order it is
// raised, and match lists written as their "position;length" keys.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gleaner/UGleaner.h"

namespace gleaner {

// Stands in gleaner, not in gleaner::testing, because GoogleTest finds PrintTo by
// argument-dependent lookup in the namespace of TMatchPos. A failed comparison then shows position
// 3, length 2 as "{3, 2}".
inline void PrintTo(const TMatchPos& match, std::ostream* os) {
  *os << "{" << match.position << ", " << match.length << "}";
}

}  // namespace gleaner

namespace gleaner::testing {

using EventLog = std::vector<std::string>;
using Keys = std::vector<std::string>;

inline std::string entry(const char* name) { return name; }
// The number follows one space, so entry("OnFoundMatch", 3) gives "OnFoundMatch 3"; expected logs
// must match this text exactly.
inline std::string entry(const char* name, std::int32_t argument) {
  return std::string(name) + " " + std::to_string(argument);
}

// Takes any range whose elements bind to a const TMatchPos&. The keys keep the range's order and
// its duplicates, and an empty range gives an empty list.
template <class MatchRange>
Keys keysOf(const MatchRange& matches) {
  Keys keys;
  for (const TMatchPos& m : matches) keys.push_back(TGleaner::matchKey(m));
  return keys;
}

// Binds all twelve events to handlers that append "OnName" or "OnName n".
inline void logEvents(TGleaner& gleaner, EventLog& log) {
  // The handlers hold a reference to the log, not a copy, so the log must outlive every call the
  // component can make to them.
  gleaner.OnFoundMatch = [&log](std::int32_t n) { log.push_back(entry("OnFoundMatch", n)); };
  // Alone among the find events, this one carries no number, so its entry is the bare name.
  gleaner.OnBeforeFindFirst = [&log] { log.push_back(entry("OnBeforeFindFirst")); };
  gleaner.OnAfterFindFirst = [&log](std::int32_t n) { log.push_back(entry("OnAfterFindFirst", n)); };
  gleaner.OnBeforeFindPrev = [&log](std::int32_t n) { log.push_back(entry("OnBeforeFindPrev", n)); };
  gleaner.OnAfterFindPrev = [&log](std::int32_t n) { log.push_back(entry("OnAfterFindPrev", n)); };
  gleaner.OnBeforeFindNext = [&log](std::int32_t n) { log.push_back(entry("OnBeforeFindNext", n)); };
  gleaner.OnAfterFindNext = [&log](std::int32_t n) { log.push_back(entry("OnAfterFindNext", n)); };
  gleaner.OnBeforeFindLast = [&log](std::int32_t n) { log.push_back(entry("OnBeforeFindLast", n)); };
  gleaner.OnAfterFindLast = [&log](std::int32_t n) { log.push_back(entry("OnAfterFindLast", n)); };
  gleaner.OnTextChanged = [&log] { log.push_back(entry("OnTextChanged")); };
  gleaner.OnPatternChanged = [&log] { log.push_back(entry("OnPatternChanged")); };
  gleaner.OnCaseSensitiveChanged = [&log] { log.push_back(entry("OnCaseSensitiveChanged")); };
}

// A derived component whose notification operations append "DoName" or
// "DoName n" before they raise the event, and that notes its destruction.
class RecordingGleaner : public TGleaner {
 public:
  // The flag is only ever set to true, never cleared here, so a caller starts it at false.
  // Notifications raised while the TGleaner constructor runs do not reach the overrides below and
  // leave no entry.
  explicit RecordingGleaner(TComponent* owner, bool* destroyed = nullptr)
      : TGleaner(owner), destroyed_(destroyed) {}
  ~RecordingGleaner() override {
    // Runs before the log and the TGleaner part are destroyed. The bool must still exist then.
    if (destroyed_) *destroyed_ = true;
  }

  // Separate from a log given to logEvents, unless the caller passes this one, which puts both
  // kinds of entry in one sequence.
  EventLog log;

 protected:
  void DoFoundMatch(std::int32_t n) override {
    log.push_back(entry("DoFoundMatch", n));
    // The base call keeps bound handlers working. With logEvents bound to this object's log, n = 3
    // leaves "DoFoundMatch 3" and then "OnFoundMatch 3".
    TGleaner::DoFoundMatch(n);
  }
  void DoBeforeFindFirst() override {
    log.push_back(entry("DoBeforeFindFirst"));
    TGleaner::DoBeforeFindFirst();
  }
  void DoAfterFindFirst(std::int32_t n) override {
    log.push_back(entry("DoAfterFindFirst", n));
    TGleaner::DoAfterFindFirst(n);
  }
  void DoBeforeFindPrev(std::int32_t n) override {
    log.push_back(entry("DoBeforeFindPrev", n));
    TGleaner::DoBeforeFindPrev(n);
  }
  void DoAfterFindPrev(std::int32_t n) override {
    log.push_back(entry("DoAfterFindPrev", n));
    TGleaner::DoAfterFindPrev(n);
  }
  void DoBeforeFindNext(std::int32_t n) override {
    log.push_back(entry("DoBeforeFindNext", n));
    TGleaner::DoBeforeFindNext(n);
  }
  void DoAfterFindNext(std::int32_t n) override {
    log.push_back(entry("DoAfterFindNext", n));
    TGleaner::DoAfterFindNext(n);
  }
  void DoBeforeFindLast(std::int32_t n) override {
    log.push_back(entry("DoBeforeFindLast", n));
    TGleaner::DoBeforeFindLast(n);
  }
  void DoAfterFindLast(std::int32_t n) override {
    log.push_back(entry("DoAfterFindLast", n));
    TGleaner::DoAfterFindLast(n);
  }
  void DoTextChanged() override {
    log.push_back(entry("DoTextChanged"));
    TGleaner::DoTextChanged();
  }
  void DoPatternChanged() override {
    log.push_back(entry("DoPatternChanged"));
    TGleaner::DoPatternChanged();
  }
  void DoCaseSensitiveChanged() override {
    log.push_back(entry("DoCaseSensitiveChanged"));
    TGleaner::DoCaseSensitiveChanged();
  }

 private:
  // Belongs to the caller; null when the destruction need not be noted.
  bool* destroyed_;
};

}  // namespace gleaner::testing
