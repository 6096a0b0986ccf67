#pragma once
// Requests on the shared record. Each sets exactly the fields its operation
// reads, immediately before the call (other fields keep what earlier calls
// left), and returns the library's result code; the caller decides whether
// it goes into LastResult.

#include <QByteArray>
#include <cstdint>

int32_t GetProperty(int32_t component, int32_t property, int32_t type);
int32_t SetProperty(int32_t component, int32_t property, int32_t type, const QByteArray &data);
int32_t CallFunction(int32_t component, int32_t function, const QByteArray &data = QByteArray());
