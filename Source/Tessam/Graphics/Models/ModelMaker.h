// The "model" resource: a Model read from a binary model file ("qem", by extension), a
// Collada document (any other file whose text contains '<') or an OBJ text (anything else).
#pragma once

#include "Tessam/Graphics/Models/Model.h"
#include "Tessam/Resources/Resource.h"

class ModelResource : public IResource {
public:
    explicit ModelResource(const char* name) : IResource(name) {}
    Model& GetModel() { return m_model; }
    const Model& GetModel() const { return m_model; }

private:
    Model m_model;
};

class ModelMaker : public IResourceMaker {
public:
    // Null for an empty file and for a file the readers refuse (damaged binary, indices
    // outside the data); the loader counts that resource as failed.
    IResource* Make(ResourceParams* params, IIOStream* stream) override;
};
