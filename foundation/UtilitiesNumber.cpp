// Number formatting and arithmetic helpers of qelUtilities.
#include <charconv>
#include <cmath>
#include <string>

#include "foundation/Utilities.h"

namespace {

// The value's decimal digits, exactly `digits` of them rounded to nearest,
// and the position of the decimal point (digits before it; 0 or negative
// below 1), as the C library's ecvt gives them, but independent of any
// locale.
void DecimalDigits(double value, int digits, std::string& out, int& point) {
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value),
                                std::chars_format::scientific, digits - 1);
    out.clear();
    const char* p = buffer;
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') out.push_back(*p);
    int exponent = 0;
    if (p < result.ptr) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exponent);
    point = value == 0.0 ? 0 : exponent + 1;
}

}  // namespace

void qelUtilities::FormatNumber(plat::String& result, double value, int digits) {
    if (std::isnan(value)) {
        result = u"NaN";
        return;
    }
    if (std::isinf(value)) {
        result = value < 0 ? u"-Infinity" : u"Infinity";
        return;
    }
    if (digits < 1) digits = 1;
    if (digits > 40) digits = 40;

    std::string d;
    int point = 0;
    DecimalDigits(value, digits, d, point);
    while (!d.empty() && d.back() == '0') d.pop_back();
    const int length = static_cast<int>(d.size());
    const int width = point < 1 ? length - point : (length > point ? length : point);
    const bool negative = value < 0;

    std::string text;
    if (negative) text.push_back('-');
    if (width > digits) {
        // Exponent form: mantissa with a point after its first digit (no
        // point when it has one digit), "E", the exponent without "+" and
        // without leading zeros.
        text.push_back(d.empty() ? '0' : d[0]);
        if (length > 1) {
            text.push_back('.');
            text.append(d, 1, std::string::npos);
        }
        text.push_back('E');
        text += std::to_string(point - 1);
    } else {
        // Fixed notation: `digits` zeros, the digits, the point after
        // digits + point characters; zeros cut at both ends, then one kept
        // on each side of the point where it would be bare.
        std::string fixed(static_cast<size_t>(digits), '0');
        fixed += d;
        size_t at = static_cast<size_t>(digits + point);
        if (at > fixed.size()) fixed.append(at - fixed.size(), '0');
        fixed.insert(at, 1, '.');
        size_t first = fixed.find_first_not_of('0');
        size_t last = fixed.find_last_not_of('0');
        fixed = fixed.substr(first, last - first + 1);
        if (fixed.front() == '.') fixed.insert(fixed.begin(), '0');
        if (fixed.back() == '.') fixed.push_back('0');
        text += fixed;
    }
    result = plat::String::FromLatin1(text);
}

plat::String qelUtilities::FormatNumber(double value, int digits) {
    plat::String result;
    FormatNumber(result, value, digits);
    return result;
}

double qelUtilities::RoundMantissa(double value) {
    if (!std::isfinite(value) || value == 0.0) return value;
    int exponent = 0;
    double mantissa = std::frexp(value, &exponent);
    double scaled = mantissa * 1e7;
    scaled = std::trunc(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    return std::ldexp(scaled / 1e7, exponent);
}

double qelUtilities::TruncateDecimals(double value) {
    double scaled = value * 1e9;
    // A value so large that scaling overflows has nothing below 1e-9.
    if (!std::isfinite(scaled)) return value;
    return std::trunc(scaled) / 1e9;
}

void qelUtilities::ReduceCommonFactors(uint32_t& a, uint32_t& b) {
    // 0 and 0 share every factor: they stay as they are.
    if (a == 0 && b == 0) return;
    if (a == b) {
        a = b = 1;
        return;
    }
    static const uint32_t kFactors[] = {2, 3, 5, 7, 11};
    bool divided;
    do {
        divided = false;
        for (uint32_t f : kFactors) {
            while (a % f == 0 && b % f == 0) {
                a /= f;
                b /= f;
                divided = true;
            }
        }
    } while (divided);
}
