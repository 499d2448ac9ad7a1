/*
 * Checks the bitmaps the graphics library supplies: device pictures at indexes 0 to 6 in a small
 * and a large size, a green and a red dot, and the application icon. Helpers build named picture
 * lists and convert each bitmap to a wxImage. Other helpers then measure the images pixel by pixel
 * through their masks: transparent counts, differing pixels, distinct opaque colours, and a coarse
 * signature of mean colour and shape height. The tests use these to check sizes, masks with a
 * shape inside, shading, pairwise difference, the match between small and large pictures at one
 * index, dot colours, and the fallback for indexes without a picture.
 */
#include "tests/support/gui_harness.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <wx/image.h>

#include "qtnlib/graphics/graphics_ui.h"

namespace {

// A converted image with the name that SCOPED_TRACE and failure messages print for it.
struct Picture {
    std::string name;
    wxImage image;
};

// Indexes 0 through 6 inclusive give seven small device pictures, followed by the two dots, so the
// list has nine entries.
std::vector<Picture> SmallPictures() {
    std::vector<Picture> all;
    for (int i = 0; i <= 6; ++i) all.push_back({"device " + std::to_string(i) + " small", qtn::DeviceBitmap(i, false).ConvertToImage()});
    all.push_back({"green dot", qtn::GreenDotBitmap().ConvertToImage()});
    all.push_back({"red dot", qtn::RedDotBitmap().ConvertToImage()});
    return all;
}

// The same seven indexes in the large size; the dots have no large form in this list.
std::vector<Picture> LargePictures() {
    std::vector<Picture> all;
    for (int i = 0; i <= 6; ++i) all.push_back({"device " + std::to_string(i) + " large", qtn::DeviceBitmap(i, true).ConvertToImage()});
    return all;
}

// Counts every pixel that wxImage reports as transparent, visiting each row and column once.
int TransparentCount(const wxImage& img) {
    int n = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) n += img.IsTransparent(x, y) ? 1 : 0;
    return n;
}

// Pixels that differ in colour or in transparency.
int DifferingPixels(const wxImage& a, const wxImage& b) {
    // Only a's dimensions are walked, so b must be at least as large; every caller passes two
    // pictures of one size. Colour is compared only where both pixels are opaque, so colour hidden
    // under the mask never counts as a difference.
    int n = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            const bool ta = a.IsTransparent(x, y), tb = b.IsTransparent(x, y);
            if (ta != tb) {
                ++n;
            } else if (!ta && (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                               a.GetBlue(x, y) != b.GetBlue(x, y))) {
                ++n;
            }
        }
    }
    return n;
}

// The set drops repeated triples, so a block painted in one colour yields a size of 1 however
// large it is.
std::set<std::tuple<int, int, int>> OpaqueColours(const wxImage& img) {
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (!img.IsTransparent(x, y)) colours.insert({img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)});
    return colours;
}

// Each unordered pair is compared once, because j starts after i. For a 32x23 picture the area is
// 736, so more than 73 pixels must differ.
void ExpectDistinct(const std::vector<Picture>& pictures) {
    for (size_t i = 0; i < pictures.size(); ++i) {
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            const wxImage& a = pictures[i].image;
            const wxImage& b = pictures[j].image;
            const int area = a.GetWidth() * a.GetHeight();
            // Clearly different, not a recoloured pixel or two.
            EXPECT_GT(DifferingPixels(a, b), area / 10) << pictures[i].name << " vs " << pictures[j].name;
        }
    }
}

}  // namespace

// Small pictures are 32x23, large ones 64x45 and the icon 32x32. The test also pins the resource
// key string that the main window tests look the icon up by.
TEST(Graphics, PicturesHaveTheirSizes) {
    for (const Picture& p : SmallPictures()) {
        SCOPED_TRACE(p.name);
        // ASSERT leaves the whole test, so an invalid bitmap stops here instead of reporting
        // meaningless width and height failures.
        ASSERT_TRUE(p.image.IsOk());
        EXPECT_EQ(32, p.image.GetWidth());
        EXPECT_EQ(23, p.image.GetHeight());
    }
    for (const Picture& p : LargePictures()) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.image.IsOk());
        EXPECT_EQ(64, p.image.GetWidth());
        EXPECT_EQ(45, p.image.GetHeight());
    }
    const wxIcon icon = qtn::AppIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(32, icon.GetWidth());
    EXPECT_EQ(32, icon.GetHeight());
    EXPECT_STREQ("qtnlib/graphics/qualtern_icon.xpm", qtn::APP_ICON_KEY);
}

// The list holds nine small pictures, seven large ones and the icon, seventeen in all. The icon is
// copied into a wxBitmap first so that it can be converted to a wxImage like the others.
TEST(Graphics, EveryPictureHasAMaskWithAShapeInside) {
    std::vector<Picture> all = SmallPictures();
    for (Picture& p : LargePictures()) all.push_back(p);
    wxBitmap iconBitmap;
    iconBitmap.CopyFromIcon(qtn::AppIcon());
    all.push_back({"application icon", iconBitmap.ConvertToImage()});
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.image.HasMask());
        const int area = p.image.GetWidth() * p.image.GetHeight();
        const int transparent = TransparentCount(p.image);
        // Background shows through around the shape, and the shape fills a good part.
        EXPECT_GT(transparent, area / 20);
        // For a 32x23 picture with an area of 736, this needs more than 36 and fewer than 662
        // transparent pixels.
        EXPECT_LT(transparent, area * 9 / 10);
        // The corners are outside every shape, the centre inside.
        EXPECT_TRUE(p.image.IsTransparent(0, 0));
        EXPECT_TRUE(p.image.IsTransparent(p.image.GetWidth() - 1, 0));
        EXPECT_TRUE(p.image.IsTransparent(0, p.image.GetHeight() - 1));
        EXPECT_TRUE(p.image.IsTransparent(p.image.GetWidth() - 1, p.image.GetHeight() - 1));
        // Integer halves are used, so for 32x23 the centre sampled is (16, 11).
        EXPECT_FALSE(p.image.IsTransparent(p.image.GetWidth() / 2, p.image.GetHeight() / 2));
    }
}

// The dots are in the small list, so they also need at least five distinct opaque colours.
TEST(Graphics, PicturesAreDrawnNotFilled) {
    std::vector<Picture> all = SmallPictures();
    for (Picture& p : LargePictures()) all.push_back(p);
    for (const Picture& p : all) {
        SCOPED_TRACE(p.name);
        // Shading, a display, lights: a plain coloured block would have one or two colours.
        EXPECT_GE(OpaqueColours(p.image).size(), 5u);
    }
}

TEST(Graphics, PicturesDifferPairwise) {
    ExpectDistinct(SmallPictures());
    ExpectDistinct(LargePictures());
}

// What a picture looks like at a glance: its mean colour and how much of its height the
// shape takes (a one-unit case or a taller one).
struct Signature {
    double r = 0, g = 0, b = 0, height = 0;
};

// Each channel is averaged over the opaque pixels. The shape's vertical span, from the first to
// the last opaque row, is scaled to the 0..255 range so that it weighs like one colour channel and
// small and large pictures compare. Example: opaque rows 3 to 19 in a 23-row image give 255 * 17 /
// 23, about 188.5.
Signature SignatureOf(const wxImage& img) {
    Signature s;
    long n = 0;
    int top = img.GetHeight(), bottom = -1;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (!img.IsTransparent(x, y)) {
                s.r += img.GetRed(x, y), s.g += img.GetGreen(x, y), s.b += img.GetBlue(x, y);
                ++n;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (n) s.r /= n, s.g /= n, s.b /= n;
    s.height = 255.0 * (bottom - top + 1) / img.GetHeight();
    return s;
}

// An L1 distance over four components, each in the 0..255 range, so the result lies between 0 and
// 1020 for real pictures.
double Distance(const Signature& a, const Signature& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) + std::abs(a.height - b.height);
}

// The comparison is strict, so a tie with another index's small picture also fails.
TEST(Graphics, SmallAndLargePictureAtAnIndexShowTheSameModel) {
    // Each large picture looks more like the small one at its own index than like any
    // other, so report and icon view show the same model for a row.
    std::vector<Picture> small = SmallPictures();
    std::vector<Picture> large = LargePictures();
    for (size_t i = 0; i < large.size(); ++i) {
        const Signature l = SignatureOf(large[i].image);
        const double own = Distance(l, SignatureOf(small[i].image));
        for (size_t j = 0; j < large.size(); ++j) {
            if (j == i) continue;
            EXPECT_LT(own, Distance(l, SignatureOf(small[j].image))) << large[i].name << " looks more like " << small[j].name;
        }
    }
}

TEST(Graphics, DotsAreGreenAndRed) {
    const wxImage green = qtn::GreenDotBitmap().ConvertToImage();
    const wxImage red = qtn::RedDotBitmap().ConvertToImage();
    // Sum the opaque pixels' channels: each dot is dominated by its own colour.
    auto sums = [](const wxImage& img) {
        long r = 0, g = 0, b = 0;
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                if (!img.IsTransparent(x, y)) r += img.GetRed(x, y), g += img.GetGreen(x, y), b += img.GetBlue(x, y);
        return std::make_tuple(r, g, b);
    };
    auto [gr, gg, gb] = sums(green);
    auto [rr, rg, rb] = sums(red);
    // Each dot's own channel sum must be strictly more than twice each of the other two channel
    // sums.
    EXPECT_GT(gg, 2 * gr);
    EXPECT_GT(gg, 2 * gb);
    EXPECT_GT(rr, 2 * rg);
    EXPECT_GT(rr, 2 * rb);
}

// Any index below 0 or above 6 must render pixel-identical to index 0, in both sizes.
TEST(Graphics, IndexWithoutAPictureGivesTheDefaultDevice) {
    const wxImage def = qtn::DeviceBitmap(0, false).ConvertToImage();
    for (int index : {-1, 7, 8, 1000}) {
        SCOPED_TRACE(index);
        const wxImage img = qtn::DeviceBitmap(index, false).ConvertToImage();
        ASSERT_TRUE(img.IsOk());
        EXPECT_EQ(0, DifferingPixels(def, img));
        const wxImage large = qtn::DeviceBitmap(index, true).ConvertToImage();
        EXPECT_EQ(0, DifferingPixels(qtn::DeviceBitmap(0, true).ConvertToImage(), large));
    }
}
