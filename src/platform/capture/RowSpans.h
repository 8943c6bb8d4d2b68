#pragma once

#include <vector>

// Rows of a picture, from `begin` up to but not including `end`.
struct RowSpan
{
    int begin = 0;
    int end = 0;

    friend bool operator==(const RowSpan &, const RowSpan &) = default;
};

// The rows of a picture that have to be read again, in order. Each read is a round trip to the
// server, so rows close together are read as one span, and when the drawing is scattered over
// more than a few spans the whole picture is read at once.
class RowSpans
{
public:
    static constexpr int joinedGap = 16; // rows between two spans that still make them one
    static constexpr int mostSpans = 8;

    explicit RowSpans(int height);

    // The rows from `begin` to `end` that the picture has.
    void add(int begin, int end);
    void add(const RowSpans &other);
    void addAll();

    void clear() { m_spans.clear(); }

    bool empty() const { return m_spans.empty(); }

    bool all() const;

    const std::vector<RowSpan> &spans() const { return m_spans; }

private:
    int m_height;
    std::vector<RowSpan> m_spans; // ordered, each more than joinedGap rows from the next
};
