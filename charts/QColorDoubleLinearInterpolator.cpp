#include "charts/QColorDoubleLinearInterpolator.h"

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

QColorDoubleLinearInterpolator::QColorDoubleLinearInterpolator(const QColor& low, const QColor& middle,
                                                               const QColor& high)
    : m_lower(low, middle)
    , m_upper(middle, high)
{
}

QColor QColorDoubleLinearInterpolator::interpolate(double x) const
{
    const QRgb rgb = interpolateRgb(x);
    return QColor(qRed(rgb), qGreen(rgb), qBlue(rgb), 255);
}

void QColorDoubleLinearInterpolator::interpolateRgb(const double* values, qint64 count, double low, double spread,
                                                    QRgb* out) const
{
    qint64 i = 0;
#ifdef __SSE2__
    // Two values per step with the scalar path's operations in the same order, so the colours
    // are bit for bit the same: IEEE arithmetic per lane, truncation toward zero.
    // The ends of both halves, per channel; read from memory in the loop, which holds more values
    // than there are registers.
    __m128d from[2][3], step[2][3];
    for (int c = 0; c < 3; ++c) {
        from[0][c] = _mm_set1_pd(m_lower.fromRgb()[c]);
        step[0][c] = _mm_set1_pd(m_lower.toRgb()[c] - m_lower.fromRgb()[c]);
        from[1][c] = _mm_set1_pd(m_upper.fromRgb()[c]);
        step[1][c] = _mm_set1_pd(m_upper.toRgb()[c] - m_upper.fromRgb()[c]);
    }
    const __m128d lowV = _mm_set1_pd(low);
    const __m128d spreadV = _mm_set1_pd(spread);
    for (; i + 2 <= count; i += 2) {
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d two = _mm_set1_pd(2.0);
        const __m128d zero = _mm_setzero_pd();
        const __m128d v = _mm_loadu_pd(values + i);
        // v - v is 0 for a finite value and NaN for NaN and infinities.
        const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(v, v), zero);
        const __m128d t = _mm_div_pd(_mm_sub_pd(v, lowV), spreadV);
        const __m128d lower = _mm_cmplt_pd(t, half);
        __m128d x = _mm_or_pd(_mm_and_pd(lower, _mm_mul_pd(two, t)),
                              _mm_andnot_pd(lower, _mm_mul_pd(_mm_sub_pd(t, half), two)));
        // x > 0 ? min(x, 1) : 0, NaN going to 0.
        x = _mm_and_pd(_mm_cmpgt_pd(x, zero), _mm_min_pd(x, _mm_set1_pd(1.0)));
        const auto blend = [&](int c) {
            const __m128d f = _mm_or_pd(_mm_and_pd(lower, from[0][c]), _mm_andnot_pd(lower, from[1][c]));
            const __m128d d = _mm_or_pd(_mm_and_pd(lower, step[0][c]), _mm_andnot_pd(lower, step[1][c]));
            return _mm_cvttpd_epi32(_mm_add_pd(f, _mm_mul_pd(d, x)));
        };
        const __m128i red = blend(0);
        const __m128i green = blend(1);
        const __m128i blue = blend(2);
        // qRgba(r, g, b, 255) per lane, 0 where the value was not finite.
        __m128i rgb = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(red, 16), _mm_slli_epi32(green, 8)),
                                   _mm_or_si128(blue, _mm_set1_epi32(static_cast<int>(0xff000000u))));
        rgb = _mm_and_si128(rgb, _mm_shuffle_epi32(_mm_castpd_si128(finite), _MM_SHUFFLE(3, 3, 2, 0)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), rgb);
    }
#endif
    for (; i < count; ++i)
        out[i] = std::isfinite(values[i]) ? interpolateRgb((values[i] - low) / spread) : 0;
}
