-- One round of the Ardour state round trip, run by ardour-roundtrip.sh in Ardour's headless Lua
-- session tool (ardour7-lua) on the dummy audio backend.
--
--   LUSTRINE_ROUND=1      creates the session, adds a track with Lustrine and sets every control
--   LUSTRINE_ROUND=2, 3   reopens the session saved by the round before
--
-- Every round then reads all of the plug-in's controls, saves the session and reads the plug-in's
-- own state block back from the saved files (VST3: the processor's chunk in the .ardour file; LV2:
-- the state folder that Ardour writes beside it). Each difference from the values set in round 1
-- becomes one "FAIL" line in LUSTRINE_RESULTS; the line "done" follows once the round has saved
-- and checked everything, so that a crash of Ardour while it shuts down is told apart from a
-- fault in the round.
--
-- Environment: LUSTRINE_ROUND, LUSTRINE_BUNDLE_DIRS (folders the plug-in's code must come from,
-- separated by ":"); LUSTRINE_ARDOUR_LUA, the path of ardour-support.lua, which does the part
-- shared with presets.lua, and what it reads (LUSTRINE_FORMAT, LUSTRINE_SESSION, LUSTRINE_RESULTS).

local round = tonumber (os.getenv ("LUSTRINE_ROUND"))
local bundle_dirs = os.getenv ("LUSTRINE_BUNDLE_DIRS") or ""
local round_names = { "round 1 (new session)", "round 2 (first reopen)", "round 3 (second reopen)" }
local start_check = dofile (os.getenv ("LUSTRINE_ARDOUR_LUA"))
local check = start_check ("roundtrip", round_names[round] or ("round " .. tostring (round)))
local format, fail, abort = check.format, check.fail, check.abort

-- A distinct value for each parameter, none of them its default, each exact in a float.
-- Normalised values: what Ardour's controls and the plug-in's state both hold.
local targets = {
    { "Dry Gain", 0.40625 }, { "Low Freq", 0.15625 }, { "Low Gain", 0.125 },
    { "LowMid Freq", 0.28125 }, { "LowMid Gain", 0.25 }, { "Mid Freq", 0.78125 },
    { "Mid Gain", 0.375 }, { "HiMid Freq", 0.90625 }, { "HiMid Gain", 0.625 },
    { "Presence Freq", 0.09375 }, { "Presence Gain", 0.75 }, { "Hi Freq", 0.65625 },
    { "Hi Gain", 0.875 }, { "Drive", 0.3125 }, { "Push", 0.6875 }, { "Output", 0.53125 },
    { "Blend", 0.46875 }, { "HQ", 1.0 },
}
local tolerance = 1e-6

-- Compares a table name -> value with the targets and reports, on one line, the first value that
-- differs and the names of all others that do.
local function compare (values, describe, key_of)
    local first, others = nil, {}
    for _, t in ipairs (targets) do
        local name, want = t[1], t[2]
        local got = tonumber (values[key_of and key_of (name) or name])
        if got == nil or math.abs (got - want) > tolerance then
            if first then
                others[#others + 1] = name
            else
                first = describe (name, got, want)
            end
        end
    end
    if first then
        if #others > 0 then
            first = first .. " (also differ: " .. table.concat (others, ", ") .. ")"
        end
        fail (first)
    end
end

local function number_text (v)
    return v == nil and "nothing" or string.format ("%.9g", v)
end

-- The plug-in's code must be the build's: every Lustrine file mapped into this process lies in one
-- of the bundle folders.
local function check_loaded_code ()
    local maps = check.read_file ("/proc/self/maps") or ""
    local found = false
    for path in maps:gmatch ("%s(/[^\n]*[Ll]ustrine[^\n]*)") do
        local inside = false
        for dir in bundle_dirs:gmatch ("[^:]+") do
            if path:sub (1, #dir + 1) == dir .. "/" then inside = true end
        end
        if not inside then abort ("Lustrine was loaded from " .. path .. ", not from the build") end
        found = true
    end
    if not found then abort ("no Lustrine code is mapped into Ardour's process") end
end

-- Every control of the plug-in insert, by the parameter's label (its name where it has none).
local function controls_by_label (insert)
    local automatable = insert:to_automatable ()
    local controls = {}
    for param in automatable:all_automatable_params ():iter () do
        local control = automatable:automation_control (param, false)
        if not control:isnil () then
            local label = control:desc ().label
            if label == "" then label = control:name () end
            controls[label] = control
        end
    end
    return controls
end

-- label -> value of every control.
local function read_controls (insert)
    local values = {}
    for label, control in pairs (controls_by_label (insert)) do values[label] = control:get_value () end
    return values
end

local function set_controls (insert)
    local by_label = controls_by_label (insert)
    for _, t in ipairs (targets) do
        local control = by_label[t[1]]
        if not control then abort ("the plug-in shows no control \"" .. t[1] .. "\"") end
        control:set_value (t[2], PBD.GroupControlDisposition.NoGroup)
    end
end

--------------------------------------------------------------------------------------------------
local processor
if round == 1 then
    processor = check.new_session_with_plugin ()
    set_controls (processor)
else
    if not load_session (check.session_dir, check.session_name) then abort ("the saved session did not load") end
    local route = Session:route_by_name (check.track_name)
    if route:isnil () then abort ("the reopened session has no track \"" .. check.track_name .. "\"") end
    processor = route:nth_plugin (0)
    if processor:isnil () or processor:to_plugininsert ():isnil () then
        abort ("the reopened track holds no plug-in (it did not load)")
    end
end

local insert = processor:to_plugininsert ()
local info = insert:plugin (0):get_info ()
if info.name ~= "Lustrine" or info.type ~= check.plugin_type then
    abort ("the track's plug-in is " .. info.name .. " of type " .. tostring (info.type))
end
check_loaded_code ()
check.run_engine_cycles ()

-- Ardour's own controls. An LV2 parameter is a property that Ardour neither saves nor reads back
-- from the plug-in: its control holds what was last set in this process, 0 after a reopen, so only
-- the first round can compare it.
if format == "VST3" or round == 1 then
    compare (read_controls (insert), function (name, got, want)
        return "Ardour's control \"" .. name .. "\" reads " .. number_text (got) .. " instead of " .. number_text (want)
    end)
end

local saved, block_name = check.saved_attributes ()
local function attribute_of (name)
    return name == "HQ" and "isHQ" or name:gsub (" ", "")
end
compare (saved, function (name, got, want)
    return block_name .. " has " .. attribute_of (name) .. "=" .. number_text (got) .. " instead of " .. number_text (want)
end, function (name) return (attribute_of (name)) end)

check.finish ()
