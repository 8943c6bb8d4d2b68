/*
 * Turns a command string and a flat number array into a painter path. `numbersTaken` tells how
 * many numbers a command uses, and `path` walks both inputs together, moving its position in the
 * array on by that count.
 */
#include "LogoGlyphs.h"

namespace {

std::size_t numbersTaken(char command)
{
    switch (command) {
    case 'M':
    case 'L':
        return 2;
    case 'Q':
        return 4;
    case 'C':
        return 6;
    default:
        // Zero marks a command that closes the subpath.
        return 0;
    }
}

} // namespace

QPainterPath
LogoGlyphs::path(std::string_view commands, std::span<const double> numbers, qreal unit)
{
    QPainterPath path;
    std::size_t next = 0;
    for (const char command : commands) {
        const std::size_t count = numbersTaken(command);
        if (count == 0) {
            path.closeSubpath();
            continue;
        }
        // `next` never passes the array's size, so the unsigned subtraction cannot wrap. With 5
        // numbers left, a "C" stops here before reading any.
        if (numbers.size() - next < count) {
            break;
        }
        const auto point = [&](std::size_t index) {
            return QPointF(numbers[next + index] * unit, numbers[next + index + 1] * unit);
        };
        switch (command) {
        case 'M':
            path.moveTo(point(0));
            break;
        case 'L':
            path.lineTo(point(0));
            break;
        case 'Q':
            path.quadTo(point(0), point(2));
            break;
        // Only "C" gets here, as commands that take no numbers were handled above.
        default:
            path.cubicTo(point(0), point(2), point(4));
            break;
        }
        next += count;
    }
    return path;
}
