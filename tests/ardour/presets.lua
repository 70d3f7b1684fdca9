-- The factory presets in Ardour's own preset list, run by ardour-presets.sh in Ardour's headless
-- Lua session tool (ardour7-lua) on the dummy audio backend: a new session with a track holding
-- Lustrine (LUSTRINE_FORMAT: LV2, whose presets the bundle declares, or VST3, whose .vstpreset
-- files lie in the VST3 preset folder), every preset Ardour lists for it written to
-- LUSTRINE_RESULTS as "PRESET <label>"; then, with LUSTRINE_LOAD_PRESETS=1, each factory preset
-- loaded through Ardour: the plug-in's own state, as the session saved right afterwards holds it,
-- must have the .tsp file's name and values. Each difference becomes one "FAIL" line; "done"
-- follows when all is checked.
--
-- Environment: LUSTRINE_FACTORY (folder of the .tsp files), LUSTRINE_PRESET_NAMES (their names,
-- one a line), LUSTRINE_LOAD_PRESETS; LUSTRINE_ARDOUR_LUA, the path of ardour-support.lua, which
-- does the part shared with roundtrip.lua, and what it reads (LUSTRINE_FORMAT, LUSTRINE_SESSION,
-- LUSTRINE_RESULTS).

local factory_dir = os.getenv ("LUSTRINE_FACTORY")
local start_check = dofile (os.getenv ("LUSTRINE_ARDOUR_LUA"))
local check = start_check ("presets")
local report, fail, abort = check.report, check.fail, check.abort

local processor = check.new_session_with_plugin ()
local plugin = processor:to_plugininsert ():plugin (0)
local listed = {}
for preset in plugin:get_info ():get_presets (false):iter () do
    report ("PRESET " .. preset.label)
    listed[preset.label] = true
end

local names = os.getenv ("LUSTRINE_LOAD_PRESETS") == "1" and os.getenv ("LUSTRINE_PRESET_NAMES") or ""
for name in names:gmatch ("[^\n]+") do
    local expected = check.preset_attributes (check.read_file (factory_dir .. "/" .. name .. ".tsp"))
    if not expected then abort (name .. ".tsp holds no preset") end
    local record = plugin:preset_by_label (name)
    if not listed[name] or not record or not record.valid then
        fail ("Ardour lists no preset \"" .. name .. "\"")
    elseif not plugin:load_preset (record) then
        fail ("Ardour could not load the preset \"" .. name .. "\"")
    else
        check.run_engine_cycles ()
        local saved = check.saved_attributes ()
        local differences = {}
        if saved.presetName ~= name then
            differences[#differences + 1] = "presetName=" .. tostring (saved.presetName)
        end
        for key, want in pairs (expected) do
            if key ~= "presetName" and not key:match ("Version$") then
                local got = saved[key]
                if got ~= want then
                    differences[#differences + 1] = key .. "=" .. tostring (got) .. " (the .tsp has " .. tostring (want) .. ")"
                end
            end
        end
        if #differences > 0 then
            fail ("after loading \"" .. name .. "\" the plug-in's state has " .. table.concat (differences, ", "))
        else
            report ("LOADED " .. name)
        end
    end
end

check.finish ()
