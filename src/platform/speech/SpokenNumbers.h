#pragma once

#include <QString>

// The written form of a recognised phrase, as a phone's recogniser gives it:
// numbers in digits. The decoder hears "at seven thirty am" and "every three
// days"; the app's phrase readers look for "7:30" and "3".
//
// - A run of number words is one number: "twenty five" 25, "three hundred"
//   300, "two thousand twelve" 2012. "zero" stands alone; "and" ends a run.
// - A year said in two halves, nineteen or twenty and then 10 to 99:
//   "twenty twenty six" 2026.
// - An hour of 1 to 12 with its minutes ("seven thirty", "seven oh five")
//   is a time, "7:30" and "7:05", where a time is meant: after "at", "by",
//   "from", "to", "till", "until" or "around", or before "am", "pm", "a.m.",
//   "p.m." or "o'clock".
// - A lone "one" stays a word ("the one", "no one") except in those places
//   and after "every" or "next".
// Every other word is kept as it came; words are separated by one blank.
class SpokenNumbers
{
public:
    static QString written(const QString &words);

private:
    SpokenNumbers() = delete;
};
