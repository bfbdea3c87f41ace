// The peer of BM_AnimatedFrame19600: OpenSceneGraph playing the same keys on a
// tree of the same shape, timed the way an OpenSceneGraph viewer updates a
// frame (the update traversal, then the bound of the scene).
//
// Each of the 19,741 nodes is a matrix transform with an animation-path
// callback holding its eight keys (translation, rotation, scale at 0 to 7
// seconds, looped); every leaf holds one shared geode whose single vertex
// at the origin gives it a bound, as our meshes have one at their origin.
// The render states OpenSceneGraph would apply in its cull and draw passes,
// not in the update, so the peer tree carries none.
#include <benchmark/benchmark.h>

#include <osg/AnimationPath>
#include <osg/FrameStamp>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osgUtil/UpdateVisitor>

#include "tests/bench/animation_keys.h"

namespace vistrada {
namespace {

constexpr int kGroups = 140;
constexpr int kNodesPerGroup = 140;

osg::ref_ptr<osg::Geode> PointAtTheOrigin() {
    auto* vertices = new osg::Vec3Array();
    vertices->push_back({0, 0, 0});
    auto* geometry = new osg::Geometry();
    geometry->setVertexArray(vertices);
    geometry->addPrimitiveSet(new osg::DrawArrays(osg::PrimitiveSet::POINTS, 0, 1));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(geometry);
    return geode;
}

osg::MatrixTransform* AnimatedTransform(int index) {
    auto* path = new osg::AnimationPath();
    path->setLoopMode(osg::AnimationPath::LOOP);
    for (int k = 0; k < bench::kKeys; ++k) {
        const bench::AnimationKey key = bench::KeyOf(index, k);
        const osg::Quat rotation(key.rotate_wxyz[1], key.rotate_wxyz[2], key.rotate_wxyz[3], key.rotate_wxyz[0]);
        path->insert(key.time, osg::AnimationPath::ControlPoint(
                                   osg::Vec3d(key.translate[0], key.translate[1], key.translate[2]), rotation,
                                   osg::Vec3d(key.scale, key.scale, key.scale)));
    }
    auto* transform = new osg::MatrixTransform();
    transform->setUpdateCallback(new osg::AnimationPathCallback(path));
    return transform;
}

void BM_OsgAnimatedUpdate19600(benchmark::State& state) {
    int index = 0;
    osg::ref_ptr<osg::MatrixTransform> root = AnimatedTransform(index++);
    const osg::ref_ptr<osg::Geode> point = PointAtTheOrigin();
    for (int g = 0; g < kGroups; ++g) {
        osg::MatrixTransform* group = AnimatedTransform(index++);
        for (int n = 0; n < kNodesPerGroup; ++n) {
            osg::MatrixTransform* leaf = AnimatedTransform(index++);
            leaf->addChild(point);
            group->addChild(leaf);
        }
        root->addChild(group);
    }
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp();
    osgUtil::UpdateVisitor update;
    update.setFrameStamp(stamp);
    int frame = 0;
    for (auto _ : state) {
        const double time = bench::FrameTime(frame);
        stamp->setFrameNumber(static_cast<unsigned int>(frame));
        stamp->setReferenceTime(time);
        stamp->setSimulationTime(time);
        update.setTraversalNumber(static_cast<unsigned int>(frame));
        ++frame;
        root->accept(update);
        benchmark::DoNotOptimize(root->getBound());
    }
    state.counters["nodes"] = double(index);
    state.counters["ns/mesh"] = benchmark::Counter(double(kGroups * kNodesPerGroup) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OsgAnimatedUpdate19600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vistrada
