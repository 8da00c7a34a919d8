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

#if defined(__GNUC__) && defined(__x86_64__)
#define MAPPING_GRADIENT_AVX2
#include <immintrin.h>

namespace {

// The SSE2 loop below four values at a time, for processors with AVX2 (checked at run time).
// No FMA: a fused multiply-add would round once where the scalar path rounds twice.
__attribute__((target("avx2"))) qint64 interpolateAvx2(const double* values, qint64 count, double low, double spread,
                                                       const int (&fromRgb)[2][3], const int (&stepRgb)[2][3],
                                                       QRgb* out)
{
    __m256d from[2][3], step[2][3];
    for (int h = 0; h < 2; ++h) {
        for (int c = 0; c < 3; ++c) {
            from[h][c] = _mm256_set1_pd(fromRgb[h][c]);
            step[h][c] = _mm256_set1_pd(stepRgb[h][c]);
        }
    }
    const __m256d lowV = _mm256_set1_pd(low);
    const __m256d spreadV = _mm256_set1_pd(spread);
    qint64 i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d half = _mm256_set1_pd(0.5);
        const __m256d two = _mm256_set1_pd(2.0);
        const __m256d zero = _mm256_setzero_pd();
        const __m256d v = _mm256_loadu_pd(values + i);
        const __m256d t = _mm256_div_pd(_mm256_sub_pd(v, lowV), spreadV);
        const __m256d lower = _mm256_cmp_pd(t, half, _CMP_LT_OQ);
        __m256d x = _mm256_blendv_pd(_mm256_mul_pd(_mm256_sub_pd(t, half), two), _mm256_mul_pd(two, t), lower);
        x = _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GT_OQ), _mm256_min_pd(x, _mm256_set1_pd(1.0)));
        __m128i channel[3];
        for (int c = 0; c < 3; ++c) {
            const __m256d f = _mm256_blendv_pd(from[1][c], from[0][c], lower);
            const __m256d d = _mm256_blendv_pd(step[1][c], step[0][c], lower);
            channel[c] = _mm256_cvttpd_epi32(_mm256_add_pd(f, _mm256_mul_pd(d, x)));
        }
        const __m128i red = channel[0];
        const __m128i green = channel[1];
        const __m128i blue = channel[2];
        const __m128i rgb = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(red, 16), _mm_slli_epi32(green, 8)),
                                         _mm_or_si128(blue, _mm_set1_epi32(static_cast<int>(0xff000000u))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), rgb);
        // v - v is 0 for a finite value and NaN for NaN and infinities, which have no colour.
        const int finite = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_sub_pd(v, v), zero, _CMP_EQ_OQ));
        if (finite != 0xf) {
            for (int k = 0; k < 4; ++k) {
                if (!(finite & (1 << k)))
                    out[i + k] = 0;
            }
        }
    }
    return i;
}

} // namespace
#endif

void QColorDoubleLinearInterpolator::interpolateRgb(const double* values, qint64 count, double low, double spread,
                                                    QRgb* out) const
{
    qint64 i = 0;
#ifdef MAPPING_GRADIENT_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        int fromRgb[2][3];
        int stepRgb[2][3];
        for (int c = 0; c < 3; ++c) {
            fromRgb[0][c] = m_lower.fromRgb()[c];
            stepRgb[0][c] = m_lower.toRgb()[c] - m_lower.fromRgb()[c];
            fromRgb[1][c] = m_upper.fromRgb()[c];
            stepRgb[1][c] = m_upper.toRgb()[c] - m_upper.fromRgb()[c];
        }
        i = interpolateAvx2(values, count, low, spread, fromRgb, stepRgb, out);
    }
#endif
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
