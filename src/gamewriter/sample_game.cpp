/*
 * Builds a small made-up game in memory, with pictures drawn by code and scripts assembled op by
 * op, and writes it into a game folder. Drawing functions paint shapes onto a float Layer and
 * return BGRA bytes, and the add functions attach archive names, name parts and a rectangle that
 * must match the drawn size. sampleGameOutline() gathers pictures and scripts but leaves further
 * pictures as draw functions. sampleGame() runs those functions at once, while writeSampleGame()
 * hands them on so they run during writing. Scripts refer to pictures through the same text
 * constants the add functions use.
 */
#include "gamewriter/sample_game.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

namespace vurovaz::gamewriter {
namespace {

// ---- Texts and names (CP932) ----

constexpr std::string_view kBackground = "\x94w\x8ci";                          // 背景
constexpr std::string_view kClassroom1 = "\x8b\xb3\x8e\xba\x82P";               // 教室１
constexpr std::string_view kClassroom2 = "\x8b\xb3\x8e\xba\x82Q";               // 教室２
// Has no digit, unlike the two names above; no picture carries it, and opening() asks for it to
// exercise a lookup by the shorter name. kUniform plays the same part for the uniforms.
constexpr std::string_view kClassroom = "\x8b\xb3\x8e\xba";                     // 教室
constexpr std::string_view kPark = "\x8c\xf6\x89\x80";                          // 公園
constexpr std::string_view kNightTown = "\x96\xe9\x82\xcc\x8aX";                // 夜の街
// The trail byte is written as \x43 although it is a plain C: a hex escape takes in every hex
// digit behind it, so "\x8aC" would be read as one oversized escape. Trail bytes that are not hex
// digits, such as S or X, can stand as characters.
constexpr std::string_view kBeach = "\x8a\x43";                                 // 海
constexpr std::string_view kYumiRoom = "\x97S\x94\xfc\x95\x94\x89\xae";         // 祐美部屋
constexpr std::string_view kEvent = "\x83\x43\x83x\x83\x93\x83g";               // イベント
constexpr std::string_view kSunset = "\x97[\x8f\xc4\x82\xaf";                   // 夕焼け
constexpr std::string_view kFireworks = "\x89\xd4\x89\xce";                     // 花火
constexpr std::string_view kStars = "\x90\xaf\x8b\xf3";                         // 星空
constexpr std::string_view kRain = "\x89J";                                     // 雨
constexpr std::string_view kYumi = "\x97S\x94\xfc";                             // 祐美
constexpr std::string_view kAkira = "\x8f\xbb";                                 // 晶
constexpr std::string_view kSakuya = "\x8d\xe7\x96\xe9";                        // 咲夜
constexpr std::string_view kRei = "\x97\xe7";                                   // 礼
constexpr std::string_view kUniform = "\x90\xa7\x95\x9e";                       // 制服
constexpr std::string_view kUniform1 = "\x90\xa7\x95\x9e\x82P";                 // 制服１
constexpr std::string_view kUniform2 = "\x90\xa7\x95\x9e\x82Q";                 // 制服２
constexpr std::string_view kCasual = "\x8e\x84\x95\x9e";                        // 私服
// Contains the separator kDot itself, so Akira's first name holds two middle dots. The parts given
// for it split at the first one and keep this outfit whole.
constexpr std::string_view kCasualSummer = "\x8e\x84\x95\x9e\x81\x45\x89\xc4";  // 私服・夏
constexpr std::string_view kDot = "\x81\x45";                                   // ・
constexpr std::string_view kNormal = "\x92\xca\x8f\xed";                        // 通常
constexpr std::string_view kSmile = "\x8f\xce\x8a\xe7";                         // 笑顔
constexpr std::string_view kEyeCatch =
    "\x83\x41\x83\x43\x83L\x83\x83\x83\x62\x83`\x97p\x97\xa7\x82\xbf\x8aG";  // アイキャッチ用立ち絵
constexpr std::string_view kIcon = "\x83\x41\x83\x43\x83R\x83\x93";          // アイコン
constexpr std::string_view kSkip = "\x83X\x83L\x83\x62\x83v";                // スキップ
constexpr std::string_view kMoveScreen = "\x88\xda\x93\xae\x89\xe6\x96\xca";  // 移動画面
// Ends in a plain ASCII slash. The map tokens append the character's name and a digit to it for
// their second name.
constexpr std::string_view kCharacterArt = "\x83L\x83\x83\x83\x89\x8aG/";     // キャラ絵/
constexpr std::string_view kControl = "\x90\xa7\x8c\xe4\x89\xe6\x96\xca";     // 制御画面
constexpr std::string_view kCard = "\x83J\x81[\x83h";                         // カード
constexpr std::string_view kMenu = "\x83\x81\x83j\x83\x85\x81[";              // メニュー

// Each text stays one literal, as tools/cp932lit writes it.
// clang-format off
constexpr std::string_view kTextGreeting = "\x97S\x94\xfc\x81u\x82\xa8\x82\xcd\x82\xe6\x82\xa4\x81\x41\x97T\x8e\xf7\x81\x42\x82\xab\x82\xe5\x82\xa4\x82\xe0\x81@\x82\xa2\x82\xa2\x82\xc4\x82\xf1\x82\xab\x82\xbe\x82\xcb\x81v";  // 祐美「おはよう、裕樹。きょうも　いいてんきだね」
constexpr std::string_view kTextReply = "\x97T\x8e\xf7\x81u\x82\xa0\x82\xa0\x81\x41\x82\xa8\x82\xcd\x82\xe6\x82\xa4\x81\x42\x82\xcb\x82\xde\x82\xa2\x82\xaf\x82\xc7\x81v";  // 裕樹「ああ、おはよう。ねむいけど」
constexpr std::string_view kTextNarration = "\x82\xaa\x82\xc1\x82\xb1\x82\xa4\x82\xd6\x81@\x82\xde\x82\xa9\x82\xa4\x81@\x82\xdd\x82\xbf\x82\xcd\x81@\x82\xb3\x82\xad\x82\xe7\x82\xc5\x81@\x82\xa2\x82\xc1\x82\xcf\x82\xa2\x82\xbe\x82\xc1\x82\xbd\x81\x42";  // がっこうへ　むかう　みちは　さくらで　いっぱいだった。
constexpr std::string_view kTextDots = "\x81\x45\x81\x45\x81\x45\x81\x45\x82\xc8\x82\xc9\x82\xa9\x81@\x82\xed\x82\xb7\x82\xea\x82\xc4\x82\xa2\x82\xe9\x81@\x82\xab\x82\xaa\x82\xb7\x82\xe9\x81\x42";  // ・・・・なにか　わすれている　きがする。
constexpr std::string_view kTextSpeakerMark = "\x81\x45\x8d_\x81\x45\x81u\x82\xcd\x82\xa2\x81\x41\x82\xbb\x82\xa4\x82\xc5\x82\xb7\x81v";  // ・浩・「はい、そうです」
constexpr std::string_view kTextAkira = "\x8f\xbb\x81u\x82n\x82j\x81I\x81@\x82\xdc\x82\xa9\x82\xb9\x82\xc4\x81i\x82\xbd\x82\xd4\x82\xf1\x81j\x81v";  // 晶「ＯＫ！　まかせて（たぶん）」
constexpr std::string_view kTextAlice = "\x82\xa0\x82\xe8\x82\xb7\x81u\x81w\x82\xd0\x82\xdd\x82\xc2\x81x\x82\xc1\x82\xc4\x81@\x82\xc8\x82\xc9\x81H\x81v";  // ありす「『ひみつ』って　なに？」
constexpr std::string_view kTextSakuya = "\x8d\xe7\x96\xe9\x81u\x82\xe6\x82\xe9\x82\xcc\x81@\x82\xb1\x82\xa4\x82\xa6\x82\xf1\x82\xcd\x81@\x82\xb5\x82\xb8\x82\xa9\x82\xcb\x81v";  // 咲夜「よるの　こうえんは　しずかね」
constexpr std::string_view kTextEveryone = "\x97I\x81u\x82\xa0\x81v\x97\xe7\x81u\x82\xa2\x81v\x8d\xb9\x96\xeb\x81u\x82\xa4\x81v\x8c\x92\x8e\xa1\x81u\x82\xa6\x81v\x97\x95\x81u\x82\xa8\x81v\x8d_\x93\xf1\x81u\x82\xa9\x81v\x97\xf6\x90\x85\x81u\x82\xab\x81v\x97\xf6\x95\xb6\x81u\x82\xad\x81v";  // 悠「あ」礼「い」沙耶「う」健治「え」藍「お」浩二「か」恋水「き」恋文「く」
constexpr std::string_view kTextLaughed = "\x97S\x94\xfc\x82\xcd\x81@\x82\xed\x82\xe7\x82\xc1\x82\xbd\x81\x42\x97T\x8e\xf7\x82\xe0\x81@\x82\xed\x82\xe7\x82\xc1\x82\xbd\x81\x42";  // 祐美は　わらった。裕樹も　わらった。
// clang-format on
constexpr std::string_view kTextEnding = "\x81[\x81@\x82\xa8\x82\xed\x82\xe8\x81@\x81[";  // ー　おわり　ー
constexpr std::string_view kTextChoice =
    "\x82\xc7\x82\xb1\x82\xd6\x81@\x82\xa2\x82\xad\x81H";                     // どこへ　いく？
constexpr std::string_view kPlaceCorridor = "\x98L\x89\xba";                  // 廊下
constexpr std::string_view kPlaceShops = "\x8f\xa4\x93X\x8aX";                // 商店街
constexpr std::string_view kSunday = "\x93\xfa";                              // 日
constexpr std::string_view kMonday = "\x8c\x8e";                              // 月
constexpr std::string_view kSpotCounter = "\x83J\x83\x45\x83\x93\x83^\x81[";  // カウンター
constexpr std::string_view kSpotTerrace = "\x83\x65\x83\x89\x83X";            // テラス
// The underscore here is a separate ASCII character between two names. In kTextSpeakerMark the
// same byte is the second half of a double-byte character, so CP932 text has to be stepped through
// by character, not searched by byte.
constexpr std::string_view kReiSmile = "\x97\xe7_\x8f\xce\x8a\xe7";           // 礼_笑顔
constexpr std::string_view kNoPartner = "\x81i\x82\xc8\x82\xb5\x81j";         // （なし）

// Takes views, so constants, literals and strings can be mixed in one call; they need to live only
// until it returns.
[[nodiscard]] std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const auto piece : pieces) out += piece;
  return out;
}

// ---- Drawing ----
// Straight float arithmetic without transcendental functions, so every platform draws the same
// bytes. Layers hold premultiplied RGBA; shapes are given by a coverage function.

struct Colour {
  // Straight, not premultiplied, components from 0 to 1. Opacity travels separately and is
  // multiplied in by Layer::blend().
  float r, g, b;
};

constexpr Colour rgb(int r, int g, int b) { return {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f}; }

// Does not clamp t: 0 gives a, 1 gives b, and a value outside that range would overshoot both.
// Callers keep t within it, vertical() by clamping.
Colour mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Coverage of a pixel whose centre lies d pixels outside a shape's edge (negative inside),
// over an edge soft pixels wide.
float edge(float d, float soft = 1.f) { return clamp01(0.5f - d / soft); }

// IEEE square root is correctly rounded, which is why it fits the rule of equal bytes on every
// platform; std::hypot carries no such promise.
float length(float x, float y) { return std::sqrt(x * x + y * y); }

// A smooth bump from 1 down to 0 and back over one period.
float wave(float t) {
  // Subtracting the floor keeps the fraction in [0, 1) for negative t too. For t = 0.25 tri is 0.5
  // and the result 0.5; t = 0 gives 1 and t = 0.5 gives 0.
  const float f = t - std::floor(t);
  const float tri = std::fabs(2.f * f - 1.f);
  return tri * tri * (3.f - 2.f * tri);
}

// Each step can be undone (shifts folded in by xor, multiplication by odd numbers modulo 2^32), so
// different inputs never collide. Zero maps to zero, so a seed formula that yields 0 gives a hash
// of 0.
std::uint32_t mixBits(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// A number in [0, 1) from a hash; salt draws further independent numbers from the same hash.
float unitOf(std::uint32_t h, std::uint32_t salt = 0) {
  // Dropping the low 8 bits leaves 24, which a float holds exactly. The largest result is
  // therefore 16777215/16777216; converting all 32 bits could round up to 1.
  return float(mixBits(h + salt * 0x9E3779B9u) >> 8) * (1.f / 16777216.f);
}

// Edges in pixel coordinates with y growing downwards. The same type serves as a shape's outline
// and as the area paint() visits, and the two are often different boxes.
struct Box {
  float x0, y0, x1, y1;
};

// Ignores the position, so a flat colour can stand wherever a shade function is expected.
auto solid(Colour c) {
  return [c](float, float) { return c; };
}

// Rows above y0 take the top colour and rows below y1 the bottom one, through the clamp. y0 and y1
// must differ, since their difference is the divisor. With 0 and 430, row 215 gets an even mix.
auto vertical(Colour top, Colour bottom, float y0, float y1) {
  return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

auto disc(float cx, float cy, float r, float soft = 1.f) {
  return [=](float x, float y) { return edge(length(x - cx, y - cy) - r, soft); };
}

// Measures in units of the radii and scales back by the shorter one, so the distance is exact for
// a circle and an estimate otherwise. With radii 100 and 56, a point 1 pixel beyond the long end
// counts as 0.56 pixels away, which makes the edge softer there.
auto ellipse(float cx, float cy, float rx, float ry, float soft = 1.f) {
  return [=](float x, float y) {
    return edge((length((x - cx) / rx, (y - cy) / ry) - 1.f) * std::min(rx, ry), soft);
  };
}

// Signed distance to a rectangle shrunk by the radius, less the radius. The radius must not exceed
// half the shorter side, or hx or hy turns negative; exactly half gives fully round ends, as
// glyphRow() uses for its strokes.
auto roundRect(Box b, float radius, float soft = 1.f) {
  return [=](float x, float y) {
    const float hx = (b.x1 - b.x0) / 2.f - radius;
    const float hy = (b.y1 - b.y0) / 2.f - radius;
    const float qx = std::fabs(x - (b.x0 + b.x1) / 2.f) - hx;
    const float qy = std::fabs(y - (b.y0 + b.y1) / 2.f) - hy;
    // Counts only beyond the shrunk rectangle; the min term on the next line takes over inside it.
    // For {270, 70, 700, 320} and radius 8, the middle of the top edge has qx = -207 and qy = 8,
    // so the sum is 8 + 0 - 8 = 0 and coverage is one half.
    const float outside = length(std::max(qx, 0.f), std::max(qy, 0.f));
    return edge(outside + std::min(std::max(qx, qy), 0.f) - radius, soft);
  };
}

// Finds the nearest point on the line from a to b; clamping t to the ends makes the caps round.
// The two points must differ, because the squared length is the divisor.
auto segment(float ax, float ay, float bx, float by, float halfWidth) {
  return [=](float x, float y) {
    const float dx = bx - ax, dy = by - ay;
    const float t = clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
    return edge(length(x - ax - t * dx, y - ay - t * dy) - halfWidth);
  };
}

// Everything below a wavy line at base +- amplitude.
auto below(float base, float amplitude, float period, float phase) {
  // wave() stays between 0 and 1, so the line runs between base and base + amplitude: 330 with -50
  // swings from 330 up to 280. The distance is taken straight down, not at right angles to the
  // line, so steep parts look a little sharper.
  return [=](float x, float y) { return edge(base + amplitude * wave(x / period + phase) - y); };
}

// Keeps a where b does not cover it. Multiplying the coverages keeps both edges smooth, and two
// shifted copies of one shape leave a thin strip or a crescent.
template <class A, class B>
auto difference(A a, B b) {
  return [=](float x, float y) { return a(x, y) * (1.f - b(x, y)); };
}

// A canvas that starts fully transparent. Paint calls stack in the order they are made, so a
// drawing function works from back to front and finishes with bgra().
class Layer {
 public:
  Layer(int width, int height)
      : width_(width), height_(height), pixels_(std::size_t(width) * height * 4, 0.f) {}

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }

  // Only pixels inside the box are visited, so a box smaller than the shape cuts it off, as the
  // park's path is cut at both sides. Clamping to the layer lets shapes hang over its border.
  // Cover and shade are sampled at the pixel centre, hence the half.
  template <class Cover, class Shade>
  void paint(Box box, Cover cover, Shade shade, float opacity = 1.f) {
    const int x0 = std::max(0, int(std::floor(box.x0))), x1 = std::min(width_, int(std::ceil(box.x1)));
    const int y0 = std::max(0, int(std::floor(box.y0))), y1 = std::min(height_, int(std::ceil(box.y1)));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const float a = cover(px, py) * opacity;
        if (a > 0.f) blend(x, y, shade(px, py), a);
      }
    }
  }
  // Chosen for a plain Colour because it is the more specialised template. solid() turns the
  // colour into a function, so the inner call reaches the general version and does not recurse.
  template <class Cover>
  void paint(Box box, Cover cover, Colour colour, float opacity = 1.f) {
    paint(box, cover, solid(colour), opacity);
  }
  // Full coverage replaces whatever was painted before, so this belongs first. It also makes the
  // layer opaque, which the pictures entered with hasAlpha 0 rely on.
  template <class Shade>
  void fill(Shade shade) {
    paint(
        {0, 0, float(width_), float(height_)}, [](float, float) { return 1.f; }, shade);
  }

  // Straight BGRA bytes, rounded.
  [[nodiscard]] std::vector<std::uint8_t> bgra() const {
    // The buffer starts at zero, and that is what a fully transparent pixel keeps; skipping it
    // also avoids dividing by an alpha of zero.
    std::vector<std::uint8_t> out(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
      const float a = pixels_[i + 3];
      if (a <= 0.f) continue;
      const auto byte = [](float v) { return std::uint8_t(clamp01(v) * 255.f + 0.5f); };
      // Stored colours are already multiplied by alpha, so dividing restores them, and the channel
      // order turns from RGBA to BGRA. Pure red at half coverage is held as 0.5, 0, 0, 0.5 and
      // comes out as 0, 0, 255, 128.
      out[i] = byte(pixels_[i + 2] / a);
      out[i + 1] = byte(pixels_[i + 1] / a);
      out[i + 2] = byte(pixels_[i] / a);
      out[i + 3] = byte(a);
    }
    return out;
  }

 private:
  // Source-over compositing on premultiplied values: half-covered white over opaque black gives
  // 0.5 in each colour and leaves alpha at 1. It has no bounds check and depends on the clamping
  // in paint().
  void blend(int x, int y, Colour c, float a) {
    float* p = &pixels_[(std::size_t(y) * width_ + x) * 4];
    const float k = 1.f - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
  }

  int width_;
  int height_;
  // Four floats per pixel, red, green, blue, alpha, with the colours premultiplied; rows run from
  // top to bottom without padding.
  std::vector<float> pixels_;
};

// Adds 2 pixels for the smooth edge. A softer edge reaches half its softness beyond the shape, so
// the caller must widen the radii: the park's glow of radius 60 and softness 90 fades out at 105
// and passes 110.
Box around(float cx, float cy, float rx, float ry) {
  return {cx - rx - 2, cy - ry - 2, cx + rx + 2, cy + ry + 2};
}
// Used as the margin around a rectangle's smooth edge; without it, an outline at fractional
// coordinates would lose its outer, partly covered pixels.
Box grow(Box b, float by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// A row of glyph-like marks, so windows and boards carry something that reads as text.
void glyphRow(Layer& layer, float x, float y, float cell, int count, Colour colour, std::uint32_t seed) {
  for (int i = 0; i < count; ++i) {
    const std::uint32_t h = mixBits(seed * 7919u + std::uint32_t(i));
    // Skips about one cell in nine but still advances, since positions come from i. The same seed
    // gives the same marks on every run.
    if (h % 9 == 0) continue;  // a space
    // Strokes span 0.8 of the cell and are 0.12 thick, at least 1 pixel. For a cell of 16 that is
    // 12.8 and 1.92, so even a stroke at the far end stops at 14.72, inside its cell.
    const float gx = x + float(i) * cell, s = cell * 0.8f, t = std::max(1.f, cell * 0.12f);
    for (int stroke = 0; stroke < 3; ++stroke) {
      // Each stroke gets its own hash: the lowest bit picks horizontal or vertical, and one of two
      // offsets places it across the cell. Changing any of these inputs changes the bytes of every
      // picture that carries marks.
      const std::uint32_t k = mixBits(h + std::uint32_t(stroke));
      const float a = unitOf(k) * s, b = unitOf(k, 3) * s;
      Box box = k % 2 == 0 ? Box{gx, y + a, gx + s, y + a + t} : Box{gx + b, y, gx + b + t, y + s};
      layer.paint(grow(box, 1), roundRect(box, t / 2), colour);
    }
  }
}

void tree(Layer& l, float x, float ground, float size, Colour leaves) {
  const Box trunk{x - size * 0.1f, ground - size, x + size * 0.1f, ground};
  l.paint(grow(trunk, 1), roundRect(trunk, 2), rgb(110, 75, 45));
  // Three overlapping crowns, the middle one higher. For size 90 on ground 470 the outer centres
  // lie at 371 and the middle one at 357.5.
  for (int i = 0; i < 3; ++i) {
    const float cx = x + float(i - 1) * size * 0.35f, cy = ground - size * (1.1f + 0.15f * float(i % 2));
    l.paint(around(cx, cy, size * 0.5f, size * 0.5f), disc(cx, cy, size * 0.45f, 2.f),
            vertical(mix(leaves, rgb(255, 255, 255), 0.2f), leaves, cy - size * 0.45f, cy + size * 0.45f));
  }
}

// ---- Backgrounds, 800 x 600, opaque ----

std::vector<std::uint8_t> classroom(bool evening) {
  Layer l(800, 600);
  // The flag changes only the colours of the wall and of the window glass. Both classrooms share
  // their geometry, which suits two pictures meant to be paired as day and evening.
  l.fill(vertical(evening ? rgb(236, 186, 150) : rgb(238, 230, 210),
                  evening ? rgb(196, 138, 112) : rgb(214, 200, 174), 0, 430));
  const Box window{40, 60, 230, 330};
  l.paint(grow(window, 2), roundRect(window, 6), rgb(150, 110, 70));
  const Box glass{52, 72, 218, 318};
  // No margin is needed around this shape: its edges lie on whole pixels, so with softness 1 the
  // centres just inside get full coverage and those just outside get none.
  l.paint(glass, roundRect(glass, 3),
          vertical(evening ? rgb(250, 150, 90) : rgb(90, 160, 235),
                   evening ? rgb(250, 210, 160) : rgb(200, 230, 250), 72, 318));
  l.paint({131, 72, 139, 318}, roundRect({131, 72, 139, 318}, 1), rgb(150, 110, 70));
  l.paint({52, 191, 218, 199}, roundRect({52, 191, 218, 199}, 1), rgb(150, 110, 70));
  const Box board{270, 70, 700, 320};
  l.paint(grow(board, 2), roundRect(board, 8), rgb(120, 80, 50));
  const Box slate{284, 84, 686, 306};
  l.paint(slate, roundRect(slate, 3), vertical(rgb(46, 100, 70), rgb(30, 72, 52), 84, 306));
  for (int row = 0; row < 4; ++row)
    glyphRow(l, 310, 104 + 46 * float(row), 16, 20 - 5 * (row % 2), rgb(232, 236, 226), 11 + row);
  l.paint(
      {0, 430, 800, 600}, [](float, float y) { return edge(430 - y); },
      vertical(rgb(176, 124, 82), rgb(120, 80, 50), 430, 600));
  // The square term widens the gaps towards the viewer: the lines fall at 467, 506, 547 and 590.
  for (int plank = 1; plank < 5; ++plank) {
    const float y = 430 + 36 * float(plank) + float(plank * plank);
    l.paint({0, y - 2, 800, y + 2}, segment(0, y, 800, y, 1), rgb(100, 66, 42), 0.6f);
  }
  for (int desk = 0; desk < 3; ++desk) {
    const float x = 120 + 240 * float(desk);
    const Box top{x, 470, x + 170, 494};
    l.paint(grow(top, 2), roundRect(top, 5), rgb(196, 150, 96));
    l.paint({x + 10, 494, x + 22, 590}, roundRect({x + 10, 494, x + 22, 590}, 3), rgb(90, 90, 100));
    l.paint({x + 148, 494, x + 160, 590}, roundRect({x + 148, 494, x + 160, 590}, 3), rgb(90, 90, 100));
  }
  l.paint(around(748, 52, 30, 30), disc(748, 52, 28), rgb(60, 60, 70));
  l.paint(around(748, 52, 25, 25), disc(748, 52, 24), rgb(250, 250, 245));
  l.paint(around(748, 52, 20, 20), segment(748, 52, 748, 34, 2), rgb(40, 40, 40));
  l.paint(around(748, 52, 20, 20), segment(748, 52, 762, 58, 2), rgb(40, 40, 40));
  return l.bgra();
}

std::vector<std::uint8_t> park(float hueShift) {
  Layer l(800, 600);
  l.fill(vertical(rgb(100, 165, 235), rgb(205, 228, 250), 0, 380));
  l.paint(around(640, 110, 110, 110), disc(640, 110, 60, 90.f), rgb(255, 245, 200), 0.6f);
  l.paint(around(640, 110, 50, 50), disc(640, 110, 44, 2.f), rgb(255, 236, 150));
  for (int c = 0; c < 4; ++c) {
    const float cx = 120 + 170 * float(c), cy = 90 + 30 * float(c % 2);
    for (int puff = 0; puff < 3; ++puff) {
      const float px = cx + float(puff - 1) * 34;
      l.paint(around(px, cy, 50, 30), ellipse(px, cy - float(puff % 2) * 10, 46, 26, 3.f), rgb(250, 252, 255),
              0.9f);
    }
  }
  // The far hills are the one thing hueShift affects, from green at 0 to bluish at 1. Calls with
  // the same value return identical pixels.
  const Colour far = mix(rgb(110, 170, 120), rgb(120, 140, 200), hueShift);
  l.paint({0, 250, 800, 600}, below(330, -50, 420, 0.2f), vertical(far, rgb(90, 140, 100), 280, 420));
  l.paint({0, 330, 800, 600}, below(420, -40, 300, 0.6f),
          vertical(rgb(120, 190, 90), rgb(70, 140, 60), 380, 600));
  l.paint({280, 440, 520, 600}, ellipse(400, 640, 180, 190, 2.f),
          vertical(rgb(226, 206, 160), rgb(200, 176, 130), 450, 600));
  tree(l, 110, 470, 90, rgb(60, 130, 60));
  tree(l, 690, 480, 110, rgb(50, 120, 70));
  tree(l, 560, 420, 60, rgb(80, 150, 80));
  const Box bench{180, 500, 300, 516};
  l.paint(grow(bench, 2), roundRect(bench, 3), rgb(150, 100, 60));
  return l.bgra();
}

std::vector<std::uint8_t> nightTown(std::uint32_t seed) {
  Layer l(800, 600);
  l.fill(vertical(rgb(8, 12, 40), rgb(44, 44, 96), 0, 420));
  for (int s = 0; s < 70; ++s) {
    const std::uint32_t h = mixBits(seed * 131u + std::uint32_t(s));
    // The salts make position and size independent although they come from one hash; sharing a
    // salt would line the stars up along a curve.
    const float x = unitOf(h) * 800, y = unitOf(h, 4) * 300, r = 0.8f + unitOf(h, 9) * 1.6f;
    l.paint(around(x, y, r + 2, r + 2), disc(x, y, r, 1.5f), rgb(255, 250, 220), 0.9f);
  }
  // A disc with a shifted, smaller disc taken away leaves the crescent of the moon.
  l.paint(around(660, 90, 40, 40), difference(disc(660, 90, 36, 1.5f), disc(676, 80, 32, 1.5f)),
          rgb(250, 240, 200));
  for (int b = 0; b < 9; ++b) {
    const std::uint32_t h = mixBits(seed + 977u * std::uint32_t(b));
    const float x0 = float(b) * 92 - 10, x1 = x0 + 80 + unitOf(h) * 20, top = 250 + unitOf(h, 5) * 150;
    // The outline runs on to 640, so the lower rounded corners fall outside the picture and only
    // the roof corners show.
    l.paint({x0, top, x1, 600}, roundRect({x0, top, x1, 640}, 3),
            mix(rgb(24, 26, 50), rgb(50, 46, 70), unitOf(h, 11)));
    // Windows are 12 x 14 in steps of 22 and 26. The column test keeps them within the wall, and
    // the street painted last covers whatever reaches below 560.
    for (float wy = top + 14; wy < 560; wy += 26) {
      for (float wx = x0 + 10; wx + 12 < x1; wx += 22) {
        // Leaves about a third of the windows dark. The sum must not be negative, because
        // converting a negative float to unsigned is undefined; the first building starts at x0 =
        // -10, so its first window has wx = 0.
        if (mixBits(std::uint32_t(wx * 7 + wy * 13) + h) % 3 == 0) continue;
        l.paint({wx, wy, wx + 12, wy + 14}, roundRect({wx, wy, wx + 12, wy + 14}, 1), rgb(250, 214, 110),
                0.9f);
      }
    }
  }
  l.paint(
      {0, 560, 800, 600}, [](float, float y) { return edge(560 - y); }, rgb(30, 30, 40));
  return l.bgra();
}

std::vector<std::uint8_t> beach() {
  Layer l(800, 600);
  l.fill(vertical(rgb(110, 185, 240), rgb(220, 240, 255), 0, 300));
  l.paint(
      {0, 296, 800, 600}, [](float, float y) { return edge(300 - y); },
      vertical(rgb(40, 120, 180), rgb(80, 175, 205), 300, 430));
  for (int w = 0; w < 4; ++w) {
    const float y = 330 + 24 * float(w);
    l.paint({0, y - 6, 800, y + 6},
            difference(below(y, -4, 90, 0.3f * float(w)), below(y + 3, -4, 90, 0.3f * float(w))),
            rgb(230, 245, 250), 0.7f);
  }
  l.paint({0, 400, 800, 600}, below(440, -14, 260, 0.1f),
          vertical(rgb(244, 226, 178), rgb(222, 192, 140), 430, 600));
  l.paint({0, 420, 800, 470}, difference(below(440, -14, 260, 0.1f), below(446, -14, 260, 0.1f)),
          rgb(255, 255, 255), 0.8f);
  l.paint({566, 300, 574, 560}, roundRect({566, 300, 574, 560}, 3), rgb(120, 90, 70));
  l.paint({470, 250, 670, 320},
          difference(ellipse(570, 320, 100, 70, 2.f), [](float, float y) { return edge(y - 318); }),
          [](float x, float) { return int(x / 25) % 2 == 0 ? rgb(230, 70, 70) : rgb(250, 250, 245); });
  l.paint(around(150, 520, 60, 20), ellipse(150, 520, 56, 16, 3.f), rgb(60, 150, 210));
  return l.bgra();
}

std::vector<std::uint8_t> bedroom() {
  Layer l(800, 600);
  l.fill(vertical(rgb(250, 222, 226), rgb(236, 200, 206), 0, 440));
  const Box window{480, 70, 720, 280};
  l.paint(grow(window, 2), roundRect(window, 6), rgb(250, 250, 250));
  l.paint({492, 82, 708, 268}, roundRect({492, 82, 708, 268}, 2),
          vertical(rgb(120, 180, 240), rgb(210, 235, 250), 82, 268));
  // Both curtains come after the window so that they overlap its frame.
  l.paint({450, 60, 500, 300}, roundRect({450, 60, 500, 300}, 12, 2.f),
          vertical(rgb(240, 150, 170), rgb(220, 120, 150), 60, 300));
  l.paint({700, 60, 750, 300}, roundRect({700, 60, 750, 300}, 12, 2.f),
          vertical(rgb(240, 150, 170), rgb(220, 120, 150), 60, 300));
  l.paint(
      {0, 440, 800, 600}, [](float, float y) { return edge(440 - y); },
      vertical(rgb(200, 160, 120), rgb(160, 120, 90), 440, 600));
  const Box bed{40, 380, 400, 520};
  l.paint(grow(bed, 2), roundRect(bed, 16), rgb(250, 250, 255));
  l.paint({40, 430, 400, 530}, roundRect({40, 430, 400, 530}, 14),
          vertical(rgb(150, 180, 240), rgb(110, 140, 210), 430, 530));
  l.paint(around(110, 400, 60, 30), ellipse(110, 402, 56, 26, 2.f), rgb(255, 240, 245));
  const Box shelf{90, 120, 330, 290};
  l.paint(grow(shelf, 2), roundRect(shelf, 4), rgb(170, 120, 80));
  // Each pass places one book on the upper board and one on the lower, from the same hash. The
  // tops vary by 30 pixels while the bottoms stay at 200 and 280, so the books stand level.
  for (int book = 0; book < 12; ++book) {
    const std::uint32_t h = mixBits(std::uint32_t(book) * 31u + 5u);
    const float x = 100 + 19 * float(book), top = 140 + unitOf(h) * 30;
    const Colour c = mix(rgb(200, 70, 80), rgb(70, 110, 190), unitOf(h, 7));
    l.paint({x, top, x + 16, 200}, roundRect({x, top, x + 16, 200}, 2), c);
    l.paint({x, top + 80, x + 16, 280}, roundRect({x, top + 80, x + 16, 280}, 2),
            mix(c, rgb(240, 200, 90), 0.5f));
  }
  return l.bgra();
}

// ---- Event pictures, opaque ----

struct Figure {
  Colour hair, skin, outfit, accent;
  bool smile = false;
  // Figures are set up by position, so the two flags must keep this order behind the colours.
  // Leaving them out gives a long-haired figure that does not smile.
  bool longHair = true;
};

// A character from the waist up: cx is the centre line, top the top of the hair, s the scale
// (1 = 560 pixels tall).
void figure(Layer& l, float cx, float top, float s, const Figure& f) {
  // Maps offsets at scale 1 to the layer, so the proportions hold at any size. Parts are painted
  // from back to front: long hair, body, arms, neck, bow, face, fringe, eyes, mouth.
  const auto at = [&](float dx, float dy) { return std::pair{cx + dx * s, top + dy * s}; };
  const auto [hx, hy] = at(0, 130);
  // Must come before the body, because the ellipse is wider than the head and would otherwise
  // cover the shoulders.
  if (f.longHair)
    l.paint(around(hx, hy + 60 * s, 100 * s, 150 * s), ellipse(hx, hy + 50 * s, 96 * s, 140 * s, 2.f),
            f.hair);
  // Reaches 600 units below the top, past the lower border of the character pictures, which cuts
  // the figure off flat. On the card, 30 + 600 x 0.25 = 180 ends it at the lower edge of the
  // picture field.
  const Box body{cx - 95 * s, top + 236 * s, cx + 95 * s, top + 600 * s};
  l.paint(grow(body, 2), roundRect(body, 50 * s, 1.5f),
          vertical(mix(f.outfit, rgb(255, 255, 255), 0.15f), f.outfit, body.y0, body.y1));
  for (const float side : {-1.f, 1.f}) {
    const Box arm{cx + side * 108 * s - 22 * s, top + 260 * s, cx + side * 108 * s + 22 * s, top + 560 * s};
    l.paint(grow(arm, 2), roundRect(arm, 20 * s, 1.5f), mix(f.outfit, rgb(0, 0, 0), 0.12f));
  }
  const Box neck{cx - 20 * s, top + 180 * s, cx + 20 * s, top + 250 * s};
  l.paint(grow(neck, 2), roundRect(neck, 8 * s), mix(f.skin, rgb(200, 150, 130), 0.3f));
  const auto [rx, ry] = at(0, 262);
  l.paint(around(rx, ry, 40 * s, 22 * s), ellipse(rx - 18 * s, ry, 20 * s, 14 * s), f.accent);
  l.paint(around(rx, ry, 40 * s, 22 * s), ellipse(rx + 18 * s, ry, 20 * s, 14 * s), f.accent);
  l.paint(around(hx, hy, 74 * s, 86 * s), ellipse(hx, hy, 70 * s, 82 * s, 1.5f), f.skin);
  l.paint(around(hx, hy - 50 * s, 84 * s, 50 * s), ellipse(hx, hy - 52 * s, 80 * s, 44 * s, 1.5f), f.hair);
  for (int lock = -2; lock <= 2; ++lock) {
    const float lx = hx + float(lock) * 26 * s;
    l.paint(around(lx, hy - 30 * s, 20 * s, 30 * s), ellipse(lx, hy - 28 * s, 17 * s, 26 * s, 1.5f), f.hair);
  }
  // Eyes and cheeks are mirrored through side, but the white highlight sits to the left in both
  // eyes, as light from one direction would.
  for (const float side : {-1.f, 1.f}) {
    const float ex = hx + side * 27 * s, ey = hy + 12 * s;
    l.paint(around(ex, ey, 11 * s, 14 * s), ellipse(ex, ey, 9 * s, 13 * s), rgb(50, 40, 60));
    l.paint(around(ex, ey, 4 * s, 4 * s), disc(ex - 2 * s, ey - 5 * s, 3 * s), rgb(255, 255, 255));
    l.paint(around(ex, ey + 26 * s, 14 * s, 8 * s),
            ellipse(ex - side * 4 * s, ey + 26 * s, 12 * s, 6 * s, 4.f), rgb(250, 140, 150), 0.5f);
  }
  const auto [mx, my] = at(0, 178);
  if (f.smile) {
    // The second disc is higher and slightly larger. At scale 1 the lower rims lie 8 and 3 units
    // below the mouth's centre, so a crescent 5 units thick remains at its middle, curving upwards
    // at the ends.
    l.paint(around(mx, my, 16 * s, 16 * s),
            difference(disc(mx, my - 6 * s, 14 * s), disc(mx, my - 12 * s, 15 * s)), rgb(180, 70, 80));
  } else {
    const Box mouth{mx - 10 * s, my - 1.5f * s, mx + 10 * s, my + 1.5f * s};
    l.paint(grow(mouth, 2), roundRect(mouth, 1.5f * s), rgb(170, 80, 80));
  }
}

const Figure kYumiFigure{rgb(120, 70, 40), rgb(252, 222, 200), rgb(40, 50, 100), rgb(210, 40, 60)};
// Differs from kYumiFigure in outfit and accent only, so the two uniforms show the same person.
const Figure kYumiSummer{rgb(120, 70, 40), rgb(252, 222, 200), rgb(220, 232, 245), rgb(60, 90, 170)};
const Figure kAkiraFigure{
    rgb(30, 30, 40), rgb(246, 214, 190), rgb(70, 140, 90), rgb(250, 220, 80), false, false};
const Figure kSakuyaFigure{rgb(200, 200, 220), rgb(250, 228, 214), rgb(110, 60, 130), rgb(250, 250, 250)};
const Figure kReiFigure{
    rgb(200, 90, 40), rgb(252, 224, 204), rgb(240, 170, 60), rgb(250, 250, 250), true, false};

std::vector<std::uint8_t> sunset() {
  Layer l(800, 600);
  l.fill(vertical(rgb(80, 50, 120), rgb(250, 150, 80), 0, 380));
  l.paint(around(400, 380, 120, 120), disc(400, 380, 60, 80.f), rgb(255, 200, 120), 0.7f);
  l.paint(around(400, 380, 70, 70),
          difference(disc(400, 380, 64, 2.f), [](float, float y) { return edge(y - 380); }),
          rgb(255, 220, 140));
  l.paint(
      {0, 376, 800, 600}, [](float, float y) { return edge(380 - y); },
      vertical(rgb(200, 110, 80), rgb(60, 40, 70), 380, 600));
  // Glints on the water that narrow towards the viewer, from 100 to 40 pixels on each side of the
  // centre.
  for (int r = 0; r < 6; ++r) {
    const float y = 396 + 18 * float(r), w = 100 - 12 * float(r);
    l.paint({400 - w, y - 2, 400 + w, y + 2}, segment(400 - w, y, 400 + w, y, 1.2f), rgb(255, 210, 150),
            0.6f);
  }
  // These are copies, so the shared figures keep their colours. One dark tone for hair, skin,
  // outfit and accent merges them into a silhouette; eyes, cheeks and mouth keep the fixed colours
  // of figure().
  Figure a = kYumiFigure, b = kAkiraFigure;
  a.hair = a.skin = a.outfit = a.accent = rgb(40, 24, 40);
  b.hair = b.skin = b.outfit = b.accent = rgb(36, 22, 36);
  figure(l, 300, 300, 0.6f, a);
  figure(l, 500, 290, 0.62f, b);
  return l.bgra();
}

std::vector<std::uint8_t> fireworks(int width, int height) {
  Layer l(width, height);
  l.fill(vertical(rgb(6, 8, 30), rgb(30, 24, 70), 0, float(height)));
  const Colour colours[] = {rgb(255, 90, 90), rgb(120, 220, 255), rgb(255, 220, 90), rgb(170, 255, 140)};
  for (int burst = 0; burst < 4; ++burst) {
    const float cx = float(width) * (0.2f + 0.2f * float(burst)),
                cy = float(height) * (0.25f + 0.12f * float(burst % 2));
    for (int ray = 0; ray < 24; ++ray) {
      // Directions from a rational parametrisation of the circle: no trigonometry needed.
      const float t = float(ray) / 24.f * 4.f - 2.f, d = 1.f + t * t;
      // The point lies on the unit circle for any t, since (1 - t²)² + (2t)² = (1 + t²)². t = 0
      // points right, t = 1 straight down and t = -2 to (-0.6, -0.8). As t stays within -2 and 2,
      // no ray points straight left.
      const float dx = (1.f - t * t) / d, dy = 2.f * t / d;
      // Sparks sit 28 to 84 pixels from the centre and shrink from radius 3.2 to 1.6, while their
      // opacity falls from 0.8 to 0.4.
      for (int spark = 2; spark < 7; ++spark) {
        const float r = float(spark) * 14.f, x = cx + dx * r, y = cy + dy * r;
        l.paint(around(x, y, 6, 6), disc(x, y, 4.f - 0.4f * float(spark), 2.f), colours[burst],
                1.f - 0.1f * float(spark));
      }
    }
  }
  l.paint({0, float(height) - 80, float(width), float(height)}, below(float(height) - 40, -20, 160, 0.f),
          rgb(16, 16, 24));
  return l.bgra();
}

std::vector<std::uint8_t> starrySky(std::uint32_t seed) {
  Layer l(800, 600);
  l.fill(vertical(rgb(4, 6, 24), rgb(30, 40, 90), 0, 600));
  // A soft band along the line through (400, 300) with slope one half. With half-width 70 and
  // softness 120 it is full up to 10 pixels above or below the line and gone at 130.
  l.paint(
      {0, 0, 800, 600},
      [](float x, float y) { return edge(std::fabs((y - 300) - (x - 400) * 0.5f) - 70, 120.f); },
      rgb(120, 110, 170), 0.5f);
  for (int s = 0; s < 140; ++s) {
    const std::uint32_t h = mixBits(seed * 613u + std::uint32_t(s));
    const float x = unitOf(h) * 800, y = unitOf(h, 5) * 520, r = 0.6f + unitOf(h, 10) * 1.8f;
    l.paint(around(x, y, r + 3, r + 3), disc(x, y, r, 1.5f),
            mix(rgb(255, 255, 255), rgb(190, 210, 255), unitOf(h, 3)));
  }
  l.paint({0, 480, 800, 600}, below(540, -30, 200, 0.4f), rgb(10, 14, 20));
  return l.bgra();
}

std::vector<std::uint8_t> rain() {
  Layer l(700, 400);
  l.fill(vertical(rgb(110, 120, 135), rgb(170, 176, 186), 0, 400));
  l.paint(
      {0, 300, 700, 400}, [](float, float y) { return edge(300 - y); },
      vertical(rgb(90, 96, 108), rgb(60, 64, 74), 300, 400));
  for (int d = 0; d < 90; ++d) {
    const std::uint32_t h = mixBits(std::uint32_t(d) * 97u + 3u);
    // Starting points run to 720 on a layer 700 wide: the streaks lean left by 10 pixels, so some
    // that begin past the right border still enter.
    const float x = unitOf(h) * 720, y = unitOf(h, 6) * 400;
    l.paint({x - 12, y - 2, x + 2, y + 30}, segment(x, y, x - 10, y + 28, 0.8f), rgb(225, 232, 240), 0.7f);
  }
  l.paint(around(350, 220, 110, 60),
          difference(ellipse(350, 220, 100, 56, 2.f), [](float, float y) { return edge(y - 218); }),
          vertical(rgb(220, 60, 90), rgb(170, 40, 70), 164, 220));
  l.paint({346, 218, 354, 330}, roundRect({346, 218, 354, 330}, 3), rgb(60, 50, 50));
  return l.bgra();
}

// ---- Characters, transparent around the figure ----

std::vector<std::uint8_t> character(int width, int height, const Figure& f, float scale) {
  Layer l(width, height);
  figure(l, float(width) / 2.f, 10, scale, f);
  return l.bgra();
}

std::vector<std::uint8_t> eyeCatch(const Figure& f) {
  Layer l(240, 300);
  // Radius 80 with softness 60 fades from 50 to 110 pixels, just inside the border 120 pixels from
  // the centre, so the glow ends without a visible cut.
  l.paint({0, 0, 240, 300}, disc(120, 150, 80, 60.f), rgb(255, 230, 240), 0.9f);
  figure(l, 120, 40, 0.45f, f);
  return l.bgra();
}

// ---- System pictures ----

std::vector<std::uint8_t> icon(const Figure& f) {
  Layer l(96, 96);
  l.paint({0, 0, 96, 96}, disc(48, 48, 44, 2.f), vertical(rgb(255, 250, 230), rgb(250, 210, 170), 4, 92));
  figure(l, 48, 14, 0.2f, f);
  // Painted last so that the ring lies over the figure.
  l.paint({0, 0, 96, 96}, difference(disc(48, 48, 46, 1.5f), disc(48, 48, 42, 1.5f)), rgb(200, 120, 80));
  return l.bgra();
}

std::vector<std::uint8_t> button(Colour base, std::uint32_t seed) {
  Layer l(160, 48);
  // The opaque ground fills the corners outside the rounded face, because the buttons are entered
  // as pictures without alpha.
  l.fill(solid(rgb(20, 20, 30)));
  l.paint({0, 0, 160, 48}, roundRect({2, 2, 158, 46}, 12),
          vertical(mix(base, rgb(255, 255, 255), 0.4f), base, 2, 46));
  glyphRow(l, 36, 16, 16, 6, rgb(255, 255, 255), seed);
  return l.bgra();
}

std::vector<std::uint8_t> characterToken(const Figure& f, Colour frame) {
  Layer l(120, 160);
  l.fill(solid(frame));
  l.paint({6, 6, 114, 154}, roundRect({6, 6, 114, 154}, 8),
          vertical(rgb(250, 250, 240), rgb(220, 230, 240), 6, 154));
  figure(l, 60, 16, 0.3f, f);
  return l.bgra();
}

std::vector<std::uint8_t> townMap() {
  Layer l(800, 600);
  l.fill(vertical(rgb(200, 226, 170), rgb(180, 210, 150), 0, 600));
  l.paint(
      {0, 0, 800, 600},
      [](float x, float y) { return edge(std::fabs(y - 120 - 60 * wave(x / 400)) - 26, 3.f); },
      rgb(110, 170, 220));
  // The shapes start at -20 and end at 820, which puts their rounded ends outside the map, so the
  // roads run through to its borders.
  for (const float y : {260.f, 450.f})
    l.paint({0, y - 14, 800, y + 14}, roundRect({-20, y - 12, 820, y + 12}, 6), rgb(240, 236, 226));
  for (const float x : {200.f, 520.f})
    l.paint({x - 14, 150, x + 14, 600}, roundRect({x - 12, 150, x + 12, 620}, 6), rgb(240, 236, 226));
  for (int block = 0; block < 8; ++block) {
    const float x = 40 + 190 * float(block % 4),
                y = 300 + 180 * float(block / 4) - (block / 4 == 1 ? 160 : 0);
    const Box b{x, y, x + 130, y + 110};
    l.paint(grow(b, 2), roundRect(b, 10),
            mix(rgb(240, 180, 150), rgb(160, 170, 230), float(block % 3) / 2.f));
    glyphRow(l, x + 20, y + 44, 14, 6, rgb(60, 50, 60), 40 + std::uint32_t(block));
  }
  return l.bgra();
}

std::vector<std::uint8_t> messageWindow(int width, int height, std::uint32_t seed) {
  Layer l(width, height);
  const float w = float(width), h = float(height);
  l.paint({0, 0, w, h}, roundRect({2, 2, w - 2, h - 2}, 18, 2.f), rgb(250, 250, 255));
  l.paint({0, 0, w, h}, roundRect({8, 8, w - 8, h - 8}, 14),
          vertical(rgb(40, 60, 130), rgb(20, 30, 80), 8, h - 8));
  // The number of rows follows the height and the number of marks the width. A window of 760 x 150
  // gets 3 rows of 37 marks; one too narrow for more than 5 gets a count of zero or less, which
  // draws nothing.
  for (int row = 0; 40 + 34 * row < height - 20; ++row)
    glyphRow(l, 40, 30 + 34 * float(row), 18, int(w / 18) - 5, rgb(255, 255, 255), seed + std::uint32_t(row));
  return l.bgra();
}

std::vector<std::uint8_t> titleScreen() {
  Layer l(800, 600);
  l.fill(vertical(rgb(255, 236, 240), rgb(200, 220, 250), 0, 600));
  l.paint({0, 0, 800, 600}, disc(560, 260, 220, 4.f),
          vertical(rgb(255, 200, 210), rgb(250, 160, 190), 40, 480), 0.6f);
  l.paint({0, 0, 800, 600}, disc(240, 380, 160, 4.f), rgb(200, 230, 255), 0.6f);
  glyphRow(l, 150, 160, 56, 9, rgb(200, 60, 110), 77);
  glyphRow(l, 300, 420, 20, 10, rgb(90, 90, 140), 78);
  glyphRow(l, 300, 470, 20, 10, rgb(90, 90, 140), 79);
  return l.bgra();
}

std::vector<std::uint8_t> card() {
  Layer l(200, 280);
  // The shadow goes first, slightly lower and to the right, with a softer edge than the card that
  // then covers most of it.
  l.paint({0, 0, 200, 280}, roundRect({8, 12, 196, 278}, 16, 8.f), rgb(0, 0, 0), 0.35f);
  l.paint({0, 0, 200, 280}, roundRect({4, 4, 188, 268}, 14, 1.5f), rgb(250, 246, 236));
  l.paint({0, 0, 200, 280}, roundRect({16, 16, 176, 180}, 8),
          vertical(rgb(120, 180, 240), rgb(250, 200, 220), 16, 180));
  figure(l, 96, 30, 0.25f, kYumiFigure);
  glyphRow(l, 24, 200, 14, 10, rgb(80, 60, 60), 5);
  glyphRow(l, 24, 230, 14, 8, rgb(80, 60, 60), 6);
  return l.bgra();
}

std::vector<std::uint8_t> plainSquare(Colour c) {
  Layer l(32, 32);
  l.fill(solid(c));
  return l.bgra();
}

// ---- Paint texture ----
// Integer arithmetic only, so the texture is the same bytes everywhere.

// Smooth noise over a square tile that wraps at its edges: several scales of value noise, the
// widest for uneven paint, a streaky one for brush strokes, the finest for canvas tooth.
class PaintTexture {
 public:
  static constexpr int kSize = 1024;  // wider than the stage, so no row repeats within a picture

  PaintTexture() : tile_(std::size_t(kSize) * kSize, 0) {
    struct Scale {
      int cellX, cellY, weight;
    };
    // Cell sizes must divide kSize, or the last cell would be cut short and show a seam where the
    // tile repeats. The 32 x 4 entry is wide and flat, which gives the horizontal streaks.
    static constexpr Scale kScales[] = {{128, 128, 16}, {32, 32, 10}, {32, 4, 8}, {4, 4, 6}};
    for (std::uint32_t s = 0; s < std::size(kScales); ++s) {
      const Scale& scale = kScales[s];
      const int cellsX = kSize / scale.cellX, cellsY = kSize / scale.cellY;
      // The modulo makes the point behind the last cell the same as the first, and that is what
      // lets the tile wrap. Mixing in s gives every scale its own pattern, and the top byte of the
      // hash becomes a value from -128 to 127.
      const auto lattice = [&](int cx, int cy) {
        const std::uint32_t h = mixBits(std::uint32_t(cx % cellsX) * 0x8DA6B343u ^
                                        std::uint32_t(cy % cellsY) * 0xD8163841u ^ (s + 1) * 0x9E3779B9u);
        return int(h >> 24) - 128;
      };
      for (int y = 0; y < kSize; ++y) {
        // Turns the position within the cell into a weight out of 256. With cells of 128, row 32
        // is a quarter of the way, 64, which smooth() eases to 40.
        const int cy = y / scale.cellY, wy = smooth((y % scale.cellY) * 256 / scale.cellY);
        for (int x = 0; x < kSize; ++x) {
          const int cx = x / scale.cellX, wx = smooth((x % scale.cellX) * 256 / scale.cellX);
          // Blends along x on the lattice row above and then on the row below, keeping 8
          // fractional bits; the blend along y adds 8 more. The largest magnitude, 128 x 65536,
          // fits an int well.
          const int top = lattice(cx, cy) * 256 + (lattice(cx + 1, cy) - lattice(cx, cy)) * wx;
          const int bottom = lattice(cx, cy + 1) * 256 + (lattice(cx + 1, cy + 1) - lattice(cx, cy + 1)) * wx;
          const int value = top * 256 + (bottom - top) * wy;  // lattice units times 65536
          // Dividing by 65536 before applying the weight keeps the product small. The weights add
          // up to 40, so the sum over the scales stays within 128 x 40 / 16 = 320 either way, far
          // inside 16 bits.
          tile_[std::size_t(y) * kSize + x] += std::int16_t((value / 65536) * scale.weight / 16);
        }
      }
    }
  }

  struct Strength {
    int shade, tint;  // amplitudes, in 64ths of the tile
  };

  // Lays the texture over straight BGRA pixels where they are not transparent: one offset of
  // the tile shades all three samples alike, another tints them.
  void apply(std::vector<std::uint8_t>& bgra, int width, int height, std::uint32_t seed, Strength k) const {
    // Picks one of 1024 starting positions per axis, so pictures share a tile without sharing a
    // visible pattern. The result is never negative, as at() requires.
    const auto offset = [&](std::uint32_t salt) { return int(mixBits(seed * 0x2545F491u + salt) % kSize); };
    const int shadeX = offset(1), shadeY = offset(2), tintX = offset(3), tintY = offset(4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
        // Transparent pixels stay zero, as bgra() left them; noise there would be invisible but
        // would make the stream larger.
        if (p[3] == 0) continue;
        const int shade = at(x + shadeX, y + shadeY) * k.shade, tint = at(x + tintX, y + tintY) * k.tint;
        // Tint moves red and blue in opposite directions and leaves green alone. With strengths 8
        // and 4, samples of 100 and 50 give shade 800 and tint 200, so blue gains 9, green 12 and
        // red 15.
        const int delta[3] = {(shade - tint) / 64, shade / 64, (shade + tint) / 64};
        // Without the clamp, a bright or dark sample would wrap round in its byte. Alpha is not
        // touched.
        for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::clamp(int(p[c]) + delta[c], 0, 255));
      }
    }
  }

 private:
  // Smoothstep on 0..256.
  static int smooth(int t) { return t * t * (768 - 2 * t) / 65536; }
  // Wraps by remainder, so the coordinates must not be negative: the remainder of a negative
  // number is negative and would index outside the tile.
  [[nodiscard]] int at(int x, int y) const { return tile_[std::size_t(y % kSize) * kSize + x % kSize]; }

  std::vector<std::int16_t> tile_;
};

// Backgrounds and event pictures are painted: strong shading and tint everywhere. Characters
// are cel art: lighter shading, so their fills still hold some repeats. Neither has grain (noise
// of its own in every sample): even one step of it made the streams far harder to inflate than
// real artwork's.
constexpr PaintTexture::Strength kPaint{8, 4};
constexpr PaintTexture::Strength kCelShading{4, 2};

// Painted art, stored at the usual compression level rather than the best one. Calibrated with
// the converter as it was before whole-stream inflating and the lean per-picture path: with one
// worker it took 3.5 times the libdeflate floor here, as it did on a game of real artwork. The
// streams deflate about 2.7:1, and zlib inflates them 2.6 times slower than libdeflate (2.3 for
// that artwork).
void paintOver(std::vector<SamplePicture>& pictures) {
  // One tile of 2 MiB serves all pictures. It is shared because the draw functions stored below
  // keep using it after this function has returned.
  const auto texture = std::make_shared<const PaintTexture>();
  // Counts the textured pictures in list order, so inserting or removing one shifts the pattern of
  // those behind it.
  std::uint32_t seed = 0;
  for (auto& picture : pictures) {
    const int width = picture.stored.right - picture.stored.left;
    const int height = picture.stored.bottom - picture.stored.top;
    picture.stored.level = Z_DEFAULT_COMPRESSION;
    const PaintTexture::Strength k = picture.hasAlpha ? kCelShading : kPaint;
    // The old draw function is moved into a new one that textures its result. Size, strength and
    // seed are captured by value, so the picture comes out the same whenever it is drawn.
    if (picture.draw) {
      // Drawn later at the stage's size, as every further picture is.
      picture.draw = [draw = std::move(picture.draw), texture, width, height, k, s = ++seed] {
        std::vector<std::uint8_t> pixels = draw();
        texture->apply(pixels, width, height, s, k);
        return pixels;
      };
    } else if (picture.stored.pixels.size() == std::size_t(width) * height * 4) {
      texture->apply(picture.stored.pixels, width, height, ++seed, k);
    }
  }
}

// ---- The pictures and their names ----

struct Rect {
  // Position on the stage; right and bottom lie one past the last pixel, so the width is right -
  // left. Values outside the stage are allowed.
  int left, top, right, bottom;
};

// A picture brings either its pixels or a draw function that makes them later. Neither is compared
// with the rectangle here, so the caller must keep (right - left) x (bottom - top) equal to the
// drawn size.
SamplePicture makePicture(std::string archive, std::string first, std::string second, Rect r,
                          std::vector<std::uint8_t> pixels, std::uint8_t hasAlpha,
                          std::vector<std::string> parts, bool catalogued = true,
                          std::function<std::vector<std::uint8_t>()> draw = {}) {
  SamplePicture p;
  p.archive = std::move(archive);
  p.stored.firstName = std::move(first);
  p.stored.secondName = std::move(second);
  p.stored.left = r.left;
  p.stored.top = r.top;
  p.stored.right = r.right;
  p.stored.bottom = r.bottom;
  p.stored.pixels = std::move(pixels);
  p.hasAlpha = hasAlpha;
  p.parts = std::move(parts);
  p.catalogued = catalogued;
  p.draw = std::move(draw);
  return p;
}

constexpr Rect kStage{0, 0, 800, 600};
const std::string kPsd = ".psd";

void addBackgrounds(std::vector<SamplePicture>& out) {
  const std::string bg(kBackground);
  // The second name gets the extension, while the parts hold the bare name.
  const auto add = [&](std::string_view name, std::vector<std::uint8_t> pixels, bool firstNameZero = false) {
    out.push_back(makePicture("Back_c", bg, std::string(name) + kPsd, kStage, std::move(pixels), 0,
                              {bg, std::string(name)}));
    out.back().stored.firstNameZero = firstNameZero;
  };
  // The evening classroom comes first; pairing puts it behind the daytime one.
  add(kClassroom2, classroom(true));
  add(kClassroom1, classroom(false));
  // The one background with the zero byte stored behind its first name: its L1 is 5, although the
  // name has 4 bytes.
  add(kPark, park(0.f), true);
  add(kNightTown, nightTown(1));
  add(kBeach, beach());
  add(kYumiRoom, bedroom());
}

// The four entries vary where ".psd" stands and whether the first name carries a number. The parts
// leave out both, so they look alike in all four.
void addEvents(std::vector<SamplePicture>& out) {
  const std::string ev(kEvent);
  out.push_back(makePicture("Event_c", ev + "NO 0001" + kPsd, std::string(kSunset), kStage, sunset(), 0,
                            {ev, std::string(kSunset)}));
  out.push_back(makePicture("Event_c", ev + "NO 0002" + kPsd, std::string(kFireworks), {80, 60, 720, 540},
                            fireworks(640, 480), 0, {ev, std::string(kFireworks)}));
  // Partly off the stage on the left, and on the right.
  out.push_back(makePicture("Event_c", ev, std::string(kStars) + kPsd, {-100, 0, 700, 600}, starrySky(2), 0,
                            {ev, std::string(kStars)}));
  out.push_back(makePicture("Event_c", ev + "NO 0003", std::string(kRain) + kPsd, {200, 100, 900, 500},
                            rain(), 0, {ev, std::string(kRain)}));
}

void addCharacters(std::vector<SamplePicture>& out) {
  // The outfit goes into the first name behind a middle dot and the pose alone forms the second.
  // The three become separate parts.
  const auto add = [&](std::string_view who, std::string_view outfit, std::string_view pose, Rect r,
                       std::vector<std::uint8_t> pixels) {
    out.push_back(makePicture("Chr_c", cat({who, kDot, outfit, kPsd}), std::string(pose), r,
                              std::move(pixels), 1,
                              {std::string(who), std::string(outfit), std::string(pose)}));
  };
  // A copy, so that the shared figure keeps its neutral mouth for the other pictures.
  Figure smiling = kYumiFigure;
  smiling.smile = true;
  // The summer uniform first; pairing puts it behind the winter one it belongs to.
  add(kYumi, kUniform2, kNormal, {250, 30, 550, 600}, character(300, 570, kYumiSummer, 1.f));
  add(kYumi, kUniform1, kNormal, {250, 30, 550, 600}, character(300, 570, kYumiFigure, 1.f));
  add(kYumi, kUniform1, kSmile, {250, 30, 550, 600}, character(300, 570, smiling, 1.f));
  add(kAkira, kCasualSummer, kNormal, {460, 60, 760, 640}, character(300, 580, kAkiraFigure, 1.f));
  add(kSakuya, kCasual, kNormal, {-100, 40, 220, 600}, character(320, 560, kSakuyaFigure, 1.f));
  const std::string eye(kEyeCatch);
  out.push_back(makePicture("Chr_c", eye, std::string(kYumi), {280, 150, 520, 450}, eyeCatch(kYumiFigure), 1,
                            {eye, std::string(kYumi)}));
  out.push_back(makePicture("Chr_c", eye, std::string(kRei), {280, 150, 520, 450}, eyeCatch(kReiFigure), 1,
                            {eye, std::string(kRei)}));
}

void addSystemPictures(std::vector<SamplePicture>& out) {
  const auto add = [&](std::string_view first, std::string second, Rect r, std::vector<std::uint8_t> pixels,
                       std::uint8_t hasAlpha, bool catalogued = true) {
    // The second name is copied twice and not moved: the order in which arguments are evaluated is
    // not fixed, so a move could leave the part empty.
    out.push_back(makePicture("sys_c", std::string(first), second, r, std::move(pixels), hasAlpha,
                              {std::string(first), second}, catalogued));
  };
  add(kIcon, "c_yumi", {20, 484, 116, 580}, icon(kYumiFigure), 1);
  add(kSkip, "A_on", {620, 540, 780, 588}, button(rgb(90, 150, 230), 1), 0);
  add(kSkip, "C_on", {620, 540, 780, 588}, button(rgb(230, 90, 90), 2), 0, false);  // the filter drops it
  // The token ending in 2 goes in before the one ending in 1, so its place in the archive does not
  // follow its number.
  add(kMoveScreen, cat({kCharacterArt, kYumi, "2"}), {340, 220, 460, 380},
      characterToken(kYumiSummer, rgb(70, 120, 200)), 0);
  add(kMoveScreen, cat({kCharacterArt, kYumi, "1"}), {340, 220, 460, 380},
      characterToken(kYumiFigure, rgb(200, 80, 100)), 0);
  add(kMoveScreen, "back", kStage, townMap(), 0);
  add(kControl, "window33", {20, 440, 780, 590}, messageWindow(760, 150, 3), 1);
  add(kControl, "panel33", {520, 80, 780, 440}, messageWindow(260, 360, 9), 1);
  add(kControl, std::string(kBackground), kStage, titleScreen(), 0);
  add(kControl, std::string(kCard), {300, 160, 500, 440}, card(), 1);
  add(kMenu, "A_on", {0, 0, 32, 32}, plainSquare(rgb(250, 250, 250)), 0, false);  // not a system picture kind
}

// Further pictures for large games, cycling through the kinds of the standard set.
void addFurtherPictures(std::vector<SamplePicture>& out, int count) {
  // count is the size of the whole list, standard pictures included, while i numbers just the
  // additions from 0.
  for (int i = 0; static_cast<int>(out.size()) < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", i);
    const std::string bg(kBackground);
    // A cycle of one background, one event picture and two characters. The pixels stay empty and
    // each lambda captures what it needs by value, so nothing is drawn here and memory use stays
    // low for large counts.
    switch (i % 4) {
      case 0:
        out.push_back(makePicture(
            "Back_c", bg, std::string("bg") + number + kPsd, kStage, {}, 0, {bg, std::string("bg") + number},
            true, [i] { return i % 8 == 0 ? park(float(i % 5) / 4.f) : nightTown(std::uint32_t(i)); }));
        break;
      case 1:
        out.push_back(makePicture("Event_c", std::string("ev") + number, "a", kStage, {}, 0,
                                  {std::string("ev") + number, "a"}, true,
                                  [i] { return starrySky(std::uint32_t(i)); }));
        break;
      default: {
        // Only figure and smile vary, which makes four different drawings. The number in the name
        // and the left edge, moving from 100 in steps of 20, tell the pictures apart; at the last
        // step, 480, the right edge just meets the stage's 800.
        Figure f = i % 4 == 2 ? kSakuyaFigure : kReiFigure;
        f.smile = i % 3 == 0;
        out.push_back(makePicture(
            "Chr_c", std::string("chr") + number, "pose", {100 + 20 * (i % 20), 40, 420 + 20 * (i % 20), 600},
            {}, 1, {std::string("chr") + number, "pose"}, true, [f] { return character(320, 560, f, 1.f); }));
      }
    }
  }
  // Keep the archives in catalog order whatever was added.
  std::stable_sort(out.begin(), out.end(), [](const SamplePicture& a, const SamplePicture& b) {
    // The position in kSampleArchives; an unlisted name gets the position past the end and sorts
    // last. The sort is stable, so pictures of one archive keep the order in which they were
    // added.
    const auto rank = [](const std::string& archive) {
      return std::find_if(std::begin(kSampleArchives), std::end(kSampleArchives),
                          [&](const char* name) { return archive == name; }) -
             std::begin(kSampleArchives);
    };
    return rank(a.archive) < rank(b.archive);
  });
}

// ---- Scripts ----

ScenarioScript opening() {
  ScriptSource s;
  s.op(5).byte(0).list({kBackground, kClassroom});  // found as 教室１, its evening partner behind it
  s.op(9).byte(3);
  s.op(5).byte(1).list({kYumi, kUniform, kNormal});  // found as 制服１
  s.op(2).byte(0).text(kTextGreeting);
  s.op(2).byte(1).text(kTextReply);
  s.op(4).byte(2).byte(5);
  s.op(10).text(kTextNarration);
  s.op(5).byte(1).list({kYumi, kUniform1, kSmile});
  s.op(2).byte(0).text(kTextLaughed);
  // These ops are written without operands, one after another.
  for (const std::uint8_t bare : {1, 3, 6, 12, 17, 19, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36})
    s.op(bare);
  s.op(0).op(15).op(8).byte(0x33);
  s.op(11).list({"12"});
  s.op(13).list({"a", "b"});
  s.op(14).list({"x"});
  s.op(16).u32(100).op(18).u32(0).op(20).u32(4096).op(21).u32(262143).op(22).u32(0xFFFFFFFF).op(23).u32(63);
  s.op(38).op(200).op(255);
  // 110 is the number parkScene() returns. In the same way parkScene() ends with 120 and
  // moveScreen() with 130, so the numbers chain the scenes and must change together.
  s.op(34).u32(110);
  return {100, s.bytes()};
}

ScenarioScript parkScene() {
  ScriptSource s;
  // Names the park without the extension or the zero byte its archive entry carries.
  s.op(5).byte(0).list({kBackground, kPark});
  s.op(7).byte(0).list({"3"});
  s.op(7).byte(2).list({"1"});
  s.op(7).byte(3).list({"250"});
  s.op(7).byte(4).list({"7"});
  s.op(7).byte(1).list({kYumi, kBackground, kNightTown});  // eye-catch and a background
  s.op(7).byte(1).list({kReiSmile, kNoPartner});           // eye-catch of 礼, no second picture
  s.op(7).byte(1).list({"none", ""});                      // neither
  s.op(7).byte(5).list({"1", "2", "3", "4", kEvent, kSunset});
  s.op(7).byte(6).list({"5", "6", "7", "8"});
  s.op(7).byte(9).list({"x"});
  s.op(5).byte(2).list({kAkira, kCasualSummer, kNormal});
  s.op(2).byte(2).text(kTextAkira);
  s.op(2).byte(3).text(kTextAlice);
  s.op(35).u32(120);
  return {110, s.bytes()};
}

ScenarioScript moveScreen() {
  ScriptSource s;
  // The lists of op 37 open with a number written as text, and their length varies with it and
  // even for the same number: "3" comes with three further strings and then with two, the last of
  // them empty.
  s.op(37).list({"1", kPlaceCorridor, "10", "30", kSunday});
  s.op(37).list({"1", kPlaceShops, "9", "0", kMonday});
  s.op(37).list({"1", "nowhere", "1", "2", "x"});
  s.op(37).list({"2", "5"});
  s.op(37).list({"4", "1"});
  s.op(37).list({"11", "3"});
  s.op(37).list({"12", "4"});
  s.op(37).list({"3", "300", "12", "34"});
  s.op(37).list({"3", "5000", ""});
  s.op(37).list({"6", kSpotCounter, kYumi, "5"});  // the map token キャラ絵/祐美1
  s.op(37).list({"6", kSpotTerrace, "nobody", "0"});
  s.op(37).list({"5"});
  s.op(37).list({"257"});
  s.op(10).text(kTextChoice);
  s.op(5).byte(0).list({kBackground, kYumiRoom});
  s.op(34).u32(130);
  return {120, s.bytes()};
}

ScenarioScript nightScene() {
  ScriptSource s;
  s.op(5).byte(0).list({kBackground, kNightTown});
  s.op(5).byte(1).list({kSakuya, kCasual, kNormal});
  s.op(2).byte(4).text(kTextSakuya);
  s.op(5).byte(0).list({kEvent, kStars});
  s.op(5).byte(0).list({kEvent, kFireworks});
  // Three texts that strain the finding of speakers: one that opens with dots and has none, one
  // with a name between dots, and one with eight speakers in a row.
  s.op(2).byte(0).text(kTextDots);
  s.op(2).byte(0).text(kTextSpeakerMark);
  s.op(2).byte(0).text(kTextEveryone);
  s.op(5).byte(0).list({kEvent, kRain});
  s.op(10).text(kTextEnding);
  s.op(34).u32(9999);  // a jump to a script the game does not have
  s.op(35).u32(100);
  return {130, s.bytes()};
}

ScenarioScript beachScene() {
  // Ends without op 34 or 35, and no other script built here names its number 140 as a target.
  ScriptSource s;
  s.op(5).byte(0).list({kBackground, kBeach});
  s.op(5).byte(1).list({kYumi, kUniform2, kNormal});
  s.op(5).byte(0).list({kBackground, kClassroom2});
  s.op(5).byte(3).list({kEvent, kSunset});
  s.op(2).byte(0).text(kTextGreeting);
  return {140, s.bytes()};
}

ScenarioScript droppedOnly() {
  ScriptSource s;
  // Has none of the ops 2, 5 and 10, which carry the texts and picture names elsewhere, so the
  // script contributes neither. Op 13 gets a list with a count of zero.
  s.op(0).op(15).op(8).byte(1).op(13).listWithCount(0, {});
  return {150, s.bytes()};
}

ScenarioScript furtherScript(int i, int count) {
  static constexpr std::string_view kScenes[] = {kClassroom1, kPark,     kNightTown,
                                                 kBeach,      kYumiRoom, kClassroom2};
  ScriptSource s;
  // The remainder must match the six entries of kScenes.
  s.op(5).byte(0).list({kBackground, kScenes[i % 6]});
  s.op(5).byte(1).list({kYumi, i % 2 == 0 ? kUniform1 : kUniform2, kNormal});
  s.op(2).byte(0).text(kTextGreeting);
  s.op(10).text(kTextNarration);
  s.op(16).u32(std::uint32_t(i));
  // Each script points to the next and the last one back to opening(). With a count of 8, script 6
  // has number 1060 and points to 1070, and script 7 points to 100.
  s.op(34).u32(std::uint32_t(i + 1 < count ? 1000 + 10 * (i + 1) : 100));
  return {1000 + 10 * i, s.bytes()};
}

}  // namespace

// The options can only enlarge the standard set: a picture or script count below it removes
// nothing.
SampleGame sampleGameOutline(const SampleGameOptions& options) {
  SampleGame game;
  addBackgrounds(game.pictures);
  addEvents(game.pictures);
  addCharacters(game.pictures);
  addSystemPictures(game.pictures);
  if (options.pictures > static_cast<int>(game.pictures.size()))
    addFurtherPictures(game.pictures, options.pictures);
  // Has to wait until the list is complete, since it also wraps the draw functions of the further
  // pictures. Its seeds follow the final order, so another picture count can change the texture of
  // a standard picture.
  if (options.art == SampleArt::painted) paintOver(game.pictures);

  game.scripts = {opening(), parkScene(), moveScreen(), nightScene(), beachScene(), droppedOnly()};
  const int standard = static_cast<int>(game.scripts.size());
  for (int i = standard; i < options.scripts; ++i) game.scripts.push_back(furtherScript(i, options.scripts));
  return game;
}

// Holds all pixels in memory at once, about 1.9 MB for every picture of stage size. For large
// games writeSampleGame() can take the outline directly and avoid that.
SampleGame sampleGame(const SampleGameOptions& options) {
  SampleGame game = sampleGameOutline(options);
  for (auto& picture : game.pictures) {
    if (!picture.draw) continue;
    picture.stored.pixels = picture.draw();
    // Frees what the function captured and leaves the stored pixels as the one source, so the
    // writer does not draw the picture again.
    picture.draw = {};
  }
  return game;
}

bool writeSampleGame(const std::filesystem::path& gameFolder, const SampleGame& game, std::string* error) {
  std::string ignored;
  // Gives the calls below a string to write to even when the caller wants no reason.
  std::string& reason = error != nullptr ? *error : ignored;
  // Goes by the fixed list, so an archive without pictures is still written, with an empty index,
  // and a picture whose archive is not listed is passed over.
  for (const char* archive : kSampleArchives) {
    std::vector<ImageArchivePicture> pictures;
    // Runs parallel to pictures: the writer asks for pixels by index within this archive, and this
    // finds the matching entry in the game. The pointers hold because the game is not changed
    // meanwhile.
    std::vector<const SamplePicture*> sources;
    for (const auto& picture : game.pictures) {
      if (picture.archive != archive) continue;
      pictures.push_back(picture.stored);
      sources.push_back(&picture);
    }
    const auto pixelsOf = [&](std::size_t i) {
      // Asked for pictures stored without pixels. One that has no draw function either yields an
      // empty vector, so it is written with no pixel data.
      return sources[i]->draw ? sources[i]->draw() : std::vector<std::uint8_t>();
    };
    // Stops at the first failure; archives written before it stay in the folder, and the scripts
    // are not written.
    if (!writeImageArchiveFile(gameFolder, archive, pictures, pixelsOf, &reason)) return false;
  }
  return writeScenarioArchiveFile(gameFolder, scenarioArchive(game.scripts), &reason);
}

bool writeSampleGame(const std::filesystem::path& gameFolder, const SampleGameOptions& options) {
  // Passes the outline and not the finished game, so further pictures are drawn one at a time
  // while their archive is written. The reason for a failure is not reported here.
  return writeSampleGame(gameFolder, sampleGameOutline(options));
}

}  // namespace vurovaz::gamewriter
