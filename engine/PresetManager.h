#pragma once

/** Owns the preset folders and files. */
class PresetManager
{
};
