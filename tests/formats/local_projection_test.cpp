// The projection about a shape's centre: metres true to the ground in every
// direction, and points carried back to where they were.
#include "formats/local_projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using fdmatch::point2;

fdmatch::srs_ptr wgs84() {
    fdmatch::srs_ptr srs(new OGRSpatialReference());
    srs->importFromEPSG(4326);
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

TEST(local_projection, puts_the_centre_at_the_origin_and_keeps_north_up_in_metres) {
    const auto geographic = wgs84();
    fdmatch::local_projection projection(*geographic, {15.0, 60.0});
    ASSERT_TRUE(projection.ready());
    std::vector<point2> points = {{15.0, 60.0}, {15.0, 60.01}, {15.02, 60.0}};
    ASSERT_TRUE(projection.to_local(points));
    EXPECT_NEAR(points[0].x, 0.0, 1e-9);
    EXPECT_NEAR(points[0].y, 0.0, 1e-9);
    // A hundredth of a degree of latitude is 1114.1 m on the WGS 84
    // ellipsoid at 60 N; two hundredths of longitude there are about as long
    // (1116.0 m), which a lon/lat plot would show twice as long.
    EXPECT_NEAR(points[1].x, 0.0, 1e-6);
    EXPECT_NEAR(points[1].y, 1114.1, 0.1);
    EXPECT_NEAR(points[2].x, 1116.0, 0.1);
    EXPECT_NEAR(points[2].x / points[1].y, 1.0, 0.01);
}

TEST(local_projection, carries_points_back_where_they_were) {
    const auto geographic = wgs84();
    fdmatch::local_projection projection(*geographic, {-70.5, -33.4});
    const std::vector<point2> original = {{-70.6, -33.5}, {-70.4, -33.45}, {-70.5, -33.3}};
    std::vector<point2> points = original;
    ASSERT_TRUE(projection.to_local(points));
    ASSERT_TRUE(projection.to_geographic(points));
    for (std::size_t i = 0; i < original.size(); ++i) {
        EXPECT_NEAR(points[i].x, original[i].x, 1e-12);
        EXPECT_NEAR(points[i].y, original[i].y, 1e-12);
    }
}

}  // namespace

namespace {

// The projection is built from one PROJ pipeline string, for speed; it must
// agree with the projected system OGR defines from the same centre.
TEST(local_projection, agrees_with_the_system_ogr_defines_for_the_same_centre) {
    const auto geographic = wgs84();
    const point2 centres[] = {{15.0, 60.0}, {-70.5, -33.4}, {179.9, 0.1}, {0.0, 89.5}, {120.97, 23.75}};
    for (const point2& centre : centres) {
        fdmatch::local_projection projection(*geographic, centre);
        const fdmatch::srs_ptr local = fdmatch::local_system(*geographic, centre);
        fdmatch::transformation_ptr reference(OGRCreateCoordinateTransformation(geographic.get(), local.get()));
        ASSERT_TRUE(reference);
        std::vector<point2> points;
        for (int i = 0; i < 12; ++i)
            points.push_back({centre.x + 0.3 * std::cos(i * 0.5), std::min(89.99, centre.y + 0.2 * std::sin(i * 0.5))});
        std::vector<point2> expected = points;
        ASSERT_TRUE(projection.to_local(points));
        ASSERT_TRUE(fdmatch::transform_points(*reference, expected));
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, expected[i].x, 1e-6) << centre.x << " " << centre.y << " point " << i;
            EXPECT_NEAR(points[i].y, expected[i].y, 1e-6) << centre.x << " " << centre.y << " point " << i;
        }
    }
}

}  // namespace

namespace {

// A system in grads about the Paris meridian takes OGR's own projected
// system rather than the direct string; it must still centre the shape.
TEST(local_projection, centres_a_shape_given_in_grads_about_paris) {
    fdmatch::srs_ptr ntf(new OGRSpatialReference());
    ASSERT_EQ(ntf->importFromEPSG(4807), OGRERR_NONE);
    ntf->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const point2 centre{0.5, 54.0};
    fdmatch::local_projection projection(*ntf, centre);
    ASSERT_TRUE(projection.ready()) << projection.failure();
    // A hundredth of a grad of latitude is 0.009 degrees, about 1 km.
    std::vector<point2> points = {centre, {centre.x, centre.y + 0.01}};
    ASSERT_TRUE(projection.to_local(points));
    EXPECT_NEAR(points[0].x, 0.0, 1e-6);
    EXPECT_NEAR(points[0].y, 0.0, 1e-6);
    EXPECT_NEAR(points[1].y, 1000.0, 10.0);
}

// Which frame a shape gets, and the span its longitudes are written into.
TEST(geographic_frame, keeps_the_span_the_shapes_longitudes_take) {
    const struct {
        const char* name;
        std::vector<point2> ring;
        bool cylindrical;
        double longitude_from;
        double written, kept;  // a longitude the inverse gives, as written
    } cases[] = {
        {"within_180", {{10, 0}, {12, 0}, {12, 1}}, false, -180, 11, 11},
        {"at_200", {{200, 0}, {202, 0}, {202, 1}}, false, 0, -159, 201},
        {"at_370", {{370, 0}, {372, 0}, {372, 1}}, false, 191, 11, 371},
        {"at_minus_200", {{-200, 0}, {-198, 0}, {-198, 1}}, false, -379, 161, -199},
        {"across_the_antimeridian", {{179, 0}, {-179, 0}, {-179, 1}}, false, -180, -179.5, -179.5},
        {"world_box", {{-180, -90}, {180, -90}, {180, 90}, {-180, 90}}, true, -180, 180, 180},
    };
    for (const auto& c : cases) {
        const fdmatch::shape_frame frame = fdmatch::geographic_frame(c.ring);
        EXPECT_TRUE(frame.local) << c.name;
        EXPECT_EQ(frame.cylindrical, c.cylindrical) << c.name;
        EXPECT_EQ(frame.longitude_from, c.longitude_from) << c.name;
        std::vector<point2> points = {{c.written, 0}};
        fdmatch::keep_longitudes(points, frame);
        EXPECT_EQ(points[0].x, c.kept) << c.name;
    }
}

TEST(local_projection, lays_a_world_box_out_flat_and_carries_it_back) {
    const fdmatch::srs_ptr geographic = wgs84();
    const std::vector<point2> box = {{-180, -90}, {180, -90}, {180, 90}, {-180, 90}};
    const fdmatch::shape_frame frame = fdmatch::geographic_frame(box);
    fdmatch::local_projection projection(frame, *geographic);
    ASSERT_TRUE(projection.ready()) << projection.failure();
    std::vector<point2> points = box;
    ASSERT_TRUE(projection.to_local(points));
    // Four distinct corners of a rectangle twice as wide as it is high.
    EXPECT_NEAR(points[1].x - points[0].x, 2 * (points[2].y - points[1].y), 1e-3);
    EXPECT_GT(points[2].y - points[1].y, 1e7);
    ASSERT_TRUE(projection.to_geographic(points));
    fdmatch::keep_longitudes(points, frame);
    for (std::size_t j = 0; j < box.size(); ++j) {
        EXPECT_NEAR(points[j].x, box[j].x, 1e-9) << j;
        EXPECT_NEAR(points[j].y, box[j].y, 1e-9) << j;
    }
}

}  // namespace
