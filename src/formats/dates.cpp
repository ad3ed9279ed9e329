// Dates and times as RFC 3339 section 5.6 writes them (full-date,
// full-time, date-time), with the "T" and "Z" in either case as its note
// allows, and durations by the grammar of its appendix A.
#include "formats.h"
#include "text.h"

namespace tarnwick {
namespace formats {

namespace {

// Exactly `count` ASCII digits at s[*i], their value in *value.
bool digits(const char* s, size_t n, size_t* i, size_t count, int* value) {
  if (*i + count > n) return false;
  int v = 0;
  for (size_t k = 0; k < count; ++k) {
    const char c = s[*i + k];
    if (!is_digit(c)) return false;
    v = v * 10 + (c - '0');
  }
  *i += count;
  *value = v;
  return true;
}

bool literal(const char* s, size_t n, size_t* i, char c) {
  if (*i >= n || s[*i] != c) return false;
  ++*i;
  return true;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : kDays[m - 1];
}

bool full_date(const char* s, size_t n, size_t* i) {
  int y, m, d;
  if (!digits(s, n, i, 4, &y) || !literal(s, n, i, '-') || !digits(s, n, i, 2, &m) || !literal(s, n, i, '-') ||
      !digits(s, n, i, 2, &d))
    return false;
  return m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

// partial-time time-offset; a leap second (60) only where the time, moved
// to UTC by its offset, is 23:59.
bool full_time(const char* s, size_t n, size_t* i) {
  int h, m, sec;
  if (!digits(s, n, i, 2, &h) || !literal(s, n, i, ':') || !digits(s, n, i, 2, &m) || !literal(s, n, i, ':') ||
      !digits(s, n, i, 2, &sec))
    return false;
  if (h > 23 || m > 59 || sec > 60) return false;
  if (*i < n && s[*i] == '.') {
    ++*i;
    const size_t start = *i;
    while (*i < n && is_digit(s[*i])) ++*i;
    if (*i == start) return false;
  }
  if (*i >= n) return false;
  int offset = 0;
  if (s[*i] == 'Z' || s[*i] == 'z') {
    ++*i;
  } else if (s[*i] == '+' || s[*i] == '-') {
    const int sign = s[*i] == '+' ? 1 : -1;
    ++*i;
    int oh, om;
    if (!digits(s, n, i, 2, &oh) || !literal(s, n, i, ':') || !digits(s, n, i, 2, &om)) return false;
    if (oh > 23 || om > 59) return false;
    offset = sign * (oh * 60 + om);
  } else {
    return false;
  }
  if (sec == 60) {
    const int utc = ((h * 60 + m - offset) % 1440 + 1440) % 1440;
    if (utc != 23 * 60 + 59) return false;
  }
  return true;
}

// 1*DIGIT followed by `unit`, at s[*i]; false (nothing read) otherwise.
bool element(const char* s, size_t n, size_t* i, char unit) {
  size_t j = *i;
  while (j < n && is_digit(s[j])) ++j;
  if (j == *i || j >= n || s[j] != unit) return false;
  *i = j + 1;
  return true;
}

// Each unit may be followed only by the next one: "P1Y2D" skips the month.
bool chain(const char* s, size_t n, size_t* i, const char* units) {
  for (const char* u = units; *u; ++u) {
    if (element(s, n, i, *u)) {
      for (++u; *u && element(s, n, i, *u); ++u) {
      }
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_date(const char* s, size_t n) {
  size_t i = 0;
  return full_date(s, n, &i) && i == n;
}

bool is_time(const char* s, size_t n) {
  size_t i = 0;
  return full_time(s, n, &i) && i == n;
}

bool is_date_time(const char* s, size_t n) {
  size_t i = 0;
  if (!full_date(s, n, &i) || i >= n || (s[i] != 'T' && s[i] != 't')) return false;
  ++i;
  return full_time(s, n, &i) && i == n;
}

// dur-date / dur-time / dur-week after the "P".
bool is_duration(const char* s, size_t n) {
  size_t i = 0;
  if (!literal(s, n, &i, 'P')) return false;
  if (element(s, n, &i, 'W')) return i == n;
  const bool date = chain(s, n, &i, "YMD");
  if (i < n && s[i] == 'T') {
    ++i;
    if (!chain(s, n, &i, "HMS")) return false;
  } else if (!date) {
    return false;
  }
  return i == n;
}

}  // namespace formats
}  // namespace tarnwick
