/*
 * Keeps changed rows as a short, ordered list of spans, merging neighbours on each add and falling
 * back to the whole picture when there are too many.
 */
#include "RowSpans.h"

#include <algorithm>

RowSpans::RowSpans(int height)
    : m_height(std::max(height, 0))
{}

void RowSpans::add(int begin, int end)
{
    begin = std::max(begin, 0);
    end = std::min(end, m_height);
    if (begin >= end) {
        return;
    }
    // The spans that the new one touches, within the gap, join it.
    auto first = std::find_if(m_spans.begin(), m_spans.end(), [&](const RowSpan &span) {
        return span.end + joinedGap >= begin;
    });
    auto last = std::find_if(first, m_spans.end(), [&](const RowSpan &span) {
        return span.begin > end + joinedGap;
    });
    // With 0-10 and 100-110 held, adding 20-30 joins the first, since 10 + 16 reaches 20, and
    // leaves the second: the result is 0-30 and 100-110.
    if (first != last) {
        begin = std::min(begin, first->begin);
        end = std::max(end, std::prev(last)->end);
    }
    const auto at = m_spans.erase(first, last);
    m_spans.insert(at, {begin, end});
    if (static_cast<int>(m_spans.size()) > mostSpans) {
        addAll();
    }
}

void RowSpans::add(const RowSpans &other)
{
    for (const RowSpan &span : other.m_spans) {
        add(span.begin, span.end);
    }
}

void RowSpans::addAll()
{
    m_spans.clear();
    if (m_height > 0) {
        m_spans.push_back({0, m_height});
    }
}

bool RowSpans::all() const
{
    // False for a picture without rows, which never holds a span.
    return m_spans.size() == 1 && m_spans.front().begin == 0 && m_spans.front().end == m_height;
}
