/*
 * Puts the layer number in front of the last dot of the file name, as "tf.a.stat" with layer 1
 * shows. Layer 0 leaves the name as it is, and a name without an extension gets the layer at its
 * end.
 */
#include "surface/layer_file_name.h"

#include <gtest/gtest.h>

namespace {

TEST(LayerFileName, TheLayerStandsBeforeTheExtensionOfTheFile) {
    const struct {
        const char* name;
        int layer;
        const char* file;
    } cases[] = {
        {"tf.grd", 0, "tf.grd"},
        {"tf.grd", 2, "tf_Layer_2.grd"},
        {"out/tf.a.stat", 1, "out/tf.a_Layer_1.stat"},
        {"si", 1, "si_Layer_1"},
        {"../out/si", 3, "../out/si_Layer_3"},  // a '.' in a folder is no extension
    };
    for (const auto& c : cases) EXPECT_EQ(fq::LayerFileName(c.name, c.layer), c.file) << c.name;
}

}  // namespace
