/* D3D9Query and D3D9QueryAsync: queries of the Direct3D 9 back end, occlusion queries unless
 * made with another Direct3D 9 query type.
 *
 * A D3D9Query makes its IDirect3DQuery9 on the first begin and keeps it for every later frame.
 * Reading the result never waits: while the GPU has not answered, the last word read stands,
 * and 1 before any, so an object stays visible until its query proves otherwise. A failed read
 * (a lost device included) leaves the last word in place.
 *
 * Rules of use:
 * - destroy releases the query before a device reset (the device refuses to reset while one
 *   lives); the next begin makes a new one.
 * - end follows a begin; main thread only, with D3D9Ext holding the device.
 */

#pragma once

#include "render/resources/Query.h"

struct IDirect3DQuery9;

class D3D9Query : public Query {
public:
    // D3DQUERYTYPE_OCCLUSION.
    static constexpr int OCCLUSION = 9;

    explicit D3D9Query(int type = OCCLUSION) : type(type) {}
    ~D3D9Query() override;

    void clear() override;
    void destroy() override;
    void begin() override;
    void end() override;
    int isAvailable() override;
    int getResult() override;
    int getData(void *data, int size) override;

private:
    void release();

    int type;
    IDirect3DQuery9 *query = nullptr;
    unsigned int result = 1;
};

class D3D9QueryAsync : public QueryAsync {
public:
    explicit D3D9QueryAsync(int type = D3D9Query::OCCLUSION) : type(type) {}

protected:
    Query *create_query() override { return new D3D9Query(type); }

private:
    int type;
};
