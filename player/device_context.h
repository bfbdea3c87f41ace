// The devices an effect may draw with: an ordered, owning list.
#pragma once

#include <vector>

#include "player/plugin_class.h"

namespace vistrada {

class DeviceContext {
public:
    DeviceContext() = default;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // ---- In slot order ----
    virtual ~DeviceContext();  // releases every device
    virtual DeviceInterface* find_by_super_class(SuperClassId id);  // first match
    virtual DeviceInterface* find_by_class_id(const ClassId& id);
    virtual void add(DeviceInterface* device);
    virtual void remove(const ClassId& id);  // releases the first device of that class
    virtual int get_count();
    virtual DeviceInterface* get(int index);

private:
    std::vector<DeviceInterface*> devices_;
};

}  // namespace vistrada
