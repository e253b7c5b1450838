#pragma once
// A compiled fragment program and an instance of it whose float slots and image samplers are set
// by index, the program's layout giving each name its index. The instance is plain data; the GPU
// renderer reads it when it draws.
#include "platform/gl/program_layout.h"
#include "platform/images/image.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

namespace veltrane {

class FragmentProgram {
public:
    virtual ~FragmentProgram() = default;
    virtual QString key() const = 0; // asset key it was loaded from
    // Its slots and samplers by name: the declaration it was loaded against, or what it declares
    // itself when it was loaded without one.
    virtual const ProgramLayout& layout() const = 0;
    int floatCount() const { return layout().floatCount(); }
    int samplerCount() const { return layout().samplerCount(); }
};
using ProgramRef = std::shared_ptr<const FragmentProgram>;

class ShaderInstance {
public:
    explicit ShaderInstance(ProgramRef program)
        : program_(std::move(program))
        , floats_(program_->floatCount(), 0.0f)
        , samplers_(program_->samplerCount()) {}

    void setFloat(int index, float value) { floats_.at(index) = value; }
    void setImageSampler(int index, ImageRef image) { samplers_.at(index) = std::move(image); }
    // The part of the map the target shows, in map units (0..1 across the whole map): the whole
    // map unless a view looks closer or repeats it. Outside 0..1 the map repeats.
    void setView(const QRectF& view) { view_ = view; }
    const QRectF& view() const { return view_; }

    const ProgramRef& program() const { return program_; }
    const std::vector<float>& floats() const { return floats_; }
    const std::vector<ImageRef>& samplers() const { return samplers_; }

private:
    ProgramRef program_;
    std::vector<float> floats_;
    std::vector<ImageRef> samplers_;
    QRectF view_{0, 0, 1, 1};
};
using ShaderRef = std::shared_ptr<ShaderInstance>;

} // namespace veltrane
