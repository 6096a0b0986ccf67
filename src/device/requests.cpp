#include "device/requests.h"

#include "app/globals.h"
#include "device/kvo.h"

int32_t GetProperty(int32_t component, int32_t property, int32_t type)
{
    DeviceRequest.Component = component;
    DeviceRequest.PropertyId = property;
    DeviceRequest.PropertyType = type;
    return Kvo().KvoGet(DeviceHandle, DeviceRequest);
}

int32_t SetProperty(int32_t component, int32_t property, int32_t type, const QByteArray &data)
{
    DeviceRequest.Component = component;
    DeviceRequest.PropertyId = property;
    DeviceRequest.PropertyType = type;
    DeviceRequest.InData = data;
    DeviceRequest.InLength = int32_t(data.size());
    return Kvo().KvoSet(DeviceHandle, DeviceRequest);
}

int32_t CallFunction(int32_t component, int32_t function, const QByteArray &data)
{
    DeviceRequest.Component = component;
    DeviceRequest.Function = function;
    DeviceRequest.InData = data;
    DeviceRequest.InLength = int32_t(data.size());
    return Kvo().KvoCall(DeviceHandle, DeviceRequest);
}
