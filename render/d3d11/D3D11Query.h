/* D3D11Query and D3D11QueryAsync: queries of the Direct3D 11 back end.
 *
 * A D3D11Query is by default an occlusion query, counting the samples that pass between begin
 * and end; a D3D11QueryAsync may make its queries of another kind (the render device's pipeline
 * statistics). The query object is made on the first begin and kept for every later frame.
 * Reading never waits and never asks the driver to skip its flush: while the new value is not
 * available the last one read stands, and 1 before any, so an object stays visible until its
 * query proves otherwise. getResult is the low 32 bits of the data's first 64-bit word: the
 * sample count, or the input assembler's vertices of pipeline statistics, whose whole record
 * getData reads.
 *
 * Rules of use:
 * - destroy releases the query (device lost); the next begin makes a new one.
 * - Main thread only, with D3D11Ext holding the device.
 */

#pragma once

#include "render/resources/Query.h"

struct ID3D11Query;

class D3D11Query : public Query {
public:
    // D3D11_QUERY_OCCLUSION.
    static constexpr int OCCLUSION = 1;

    explicit D3D11Query(int kind = OCCLUSION) : kind(kind) {}
    ~D3D11Query() override;

    void clear() override;
    void destroy() override;
    void begin() override;
    void end() override;
    int isAvailable() override;
    int getResult() override;
    int getData(void *data, int size) override;

private:
    int kind;
    ID3D11Query *query = nullptr;
    int result = 1;
};

class D3D11QueryAsync : public QueryAsync {
public:
    explicit D3D11QueryAsync(int kind = D3D11Query::OCCLUSION) : kind(kind) {}

protected:
    Query *create_query() override { return new D3D11Query(kind); }

private:
    int kind;
};
