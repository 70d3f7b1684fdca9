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
-- Environment: LUSTRINE_FORMAT (VST3 or LV2), LUSTRINE_ROUND, LUSTRINE_SESSION (folder),
-- LUSTRINE_RESULTS (file), LUSTRINE_BUNDLE_DIRS (folders the plug-in's code must come from,
-- separated by ":").

local format = os.getenv ("LUSTRINE_FORMAT")
local round = tonumber (os.getenv ("LUSTRINE_ROUND"))
local session_dir = os.getenv ("LUSTRINE_SESSION")
local results_path = os.getenv ("LUSTRINE_RESULTS")
local bundle_dirs = os.getenv ("LUSTRINE_BUNDLE_DIRS") or ""
local session_name = "roundtrip"
local track_name = "Lustrine track"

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

local round_names = { "round 1 (new session)", "round 2 (first reopen)", "round 3 (second reopen)" }
local where = format .. ", " .. (round_names[round] or ("round " .. tostring (round)))

local results = assert (io.open (results_path, "a"))
local function report (line)
    results:write (line, "\n")
    results:flush ()
    print (line)
end

local function fail (what)
    report ("FAIL " .. where .. ": " .. what)
end

-- Stops the round at once: what follows depends on what failed. No "done" line is written.
local function abort (what)
    fail (what)
    results:close ()
    if Session then close_session () end
    error ("the round stopped", 0)
end

local function read_file (path)
    local f = io.open (path, "rb")
    if not f then return nil end
    local text = f:read ("a")
    f:close ()
    return text
end

-- Compares a table name -> value with the targets and reports, on one line, the first value that
-- differs and the names of all others that do.
local function compare (values, describe, key_of)
    local first, others = nil, {}
    for _, t in ipairs (targets) do
        local name, want = t[1], t[2]
        local got = values[key_of and key_of (name) or name]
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

-- Lets the engine run some cycles, so that what was handed to the plug-in reaches its processing
-- and what the plug-in reports back reaches Ardour. Bounded: the engine either runs or fails.
local function run_engine_cycles ()
    local start = AudioEngine:processed_samples ()
    for _ = 1, 1000 do
        if AudioEngine:processed_samples () - start >= 16384 then return end
        ARDOUR.LuaAPI.usleep (10000)
    end
    abort ("the audio engine processed no audio")
end

-- The plug-in's code must be the build's: every Lustrine file mapped into this process lies in one
-- of the bundle folders.
local function check_loaded_code ()
    local maps = read_file ("/proc/self/maps") or ""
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

-- Base64 as in RFC 4648 (Ardour's VST3 chunk).
local function base64_decode (text)
    local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    local bytes, bits, nbits = {}, 0, 0
    for c in text:gmatch ("[%w+/]") do
        bits = (bits << 6) | (alphabet:find (c, 1, true) - 1)
        nbits = nbits + 6
        if nbits >= 8 then
            nbits = nbits - 8
            bytes[#bytes + 1] = string.char ((bits >> nbits) & 0xff)
        end
    end
    return table.concat (bytes)
end

-- JUCE's MemoryBlock::toBase64Encoding: "<size>." then six bits a character, taken from the
-- lowest bits of the block up (JUCE's LV2 state string).
local function juce_base64_decode (text)
    local size, body = text:match ("^(%d+)%.(.*)$")
    if not size then return nil end
    local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local bytes, bits, nbits = {}, 0, 0
    for c in body:gmatch (".") do
        local v = alphabet:find (c, 1, true)
        if v then
            bits = bits | ((v - 1) << nbits)
            nbits = nbits + 6
            while nbits >= 8 do
                bytes[#bytes + 1] = string.char (bits & 0xff)
                bits = bits >> 8
                nbits = nbits - 8
            end
        end
    end
    local block = table.concat (bytes)
    return block:sub (1, tonumber (size))
end

-- The attributes of the plug-in's <Lustro_Preset .../> element within a state block.
local function preset_attributes (block)
    local attributes = block and block:match ("<Lustro_Preset%s([^>]*)>")
    if not attributes then return nil end
    local values = {}
    for key, value in attributes:gmatch ("([%w_]+)=\"([^\"]*)\"") do
        values[key] = tonumber (value)
    end
    return values
end

-- The plug-in's state block as Ardour saved it: the session's one Lustrine processor.
local function saved_state_block ()
    local session_file = session_dir .. "/" .. session_name .. ".ardour"
    local xml = read_file (session_file)
    if not xml then abort ("the session file " .. session_file .. " was not written") end
    local processor_id, processor = xml:match ("<Processor id=\"(%d+)\" name=\"Lustrine\"[^>]*>(.-)</Processor>")
    if not processor then abort ("the saved session holds no Lustrine processor") end
    if format == "VST3" then
        local chunk = processor:match ("<chunk>([^<]*)</chunk>")
        if not chunk then abort ("the saved processor has no VST3 state chunk") end
        return base64_decode (chunk), "the VST3 chunk in " .. session_name .. ".ardour"
    end
    local state_dir = processor:match ("<lv2 [^>]*state%-dir=\"([^\"]+)\"")
    if not state_dir then abort ("the saved processor names no LV2 state folder") end
    local ttl_path = session_dir .. "/plugins/" .. processor_id .. "/" .. state_dir .. "/state.ttl"
    local ttl = read_file (ttl_path)
    if not ttl then abort ("Ardour wrote no LV2 state file " .. ttl_path) end
    local encoded = ttl:match (":StateString>%s+\"([^\"]*)\"")
    if not encoded then abort ("the LV2 state file " .. ttl_path .. " holds no state string") end
    return juce_base64_decode (encoded), "the LV2 state in plugins/" .. processor_id .. "/" .. state_dir
end

-- name -> value of every control of the plug-in insert, by the parameter's label.
local function read_controls (insert)
    local automatable = insert:to_automatable ()
    local values = {}
    for param in automatable:all_automatable_params ():iter () do
        local control = automatable:automation_control (param, false)
        if not control:isnil () then
            local label = control:desc ().label
            if label == "" then label = control:name () end
            values[label] = control:get_value ()
        end
    end
    return values
end

local function set_controls (insert)
    local automatable = insert:to_automatable ()
    local by_label = {}
    for param in automatable:all_automatable_params ():iter () do
        local control = automatable:automation_control (param, false)
        if not control:isnil () then by_label[control:desc ().label] = control end
    end
    for _, t in ipairs (targets) do
        local control = by_label[t[1]]
        if not control then abort ("the plug-in shows no control \"" .. t[1] .. "\"") end
        control:set_value (t[2], PBD.GroupControlDisposition.NoGroup)
    end
end

--------------------------------------------------------------------------------------------------
local plugin_type = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2

if AudioEngine:set_backend ("None (Dummy)", "", ""):isnil () then
    abort ("Ardour's dummy audio backend is not available")
end

local processor
if round == 1 then
    if not create_session (session_dir, session_name, 48000) then abort ("no session was created") end
    local tracks = Session:new_audio_track (1, 2, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
                                            ARDOUR.TrackMode.Normal, true)
    if tracks:size () ~= 1 then abort ("no audio track was added") end
    processor = ARDOUR.LuaAPI.new_plugin (Session, "Lustrine", plugin_type, "")
    if processor:isnil () then abort ("Ardour lists no Lustrine " .. format .. " plug-in") end
    if tracks:front ():add_processor_by_index (processor, 0, nil, true) ~= 0 then
        abort ("the plug-in could not be added to the track")
    end
    run_engine_cycles ()
    set_controls (processor)
else
    if not load_session (session_dir, session_name) then abort ("the saved session did not load") end
    local route = Session:route_by_name (track_name)
    if route:isnil () then abort ("the reopened session has no track \"" .. track_name .. "\"") end
    processor = route:nth_plugin (0)
    if processor:isnil () or processor:to_plugininsert ():isnil () then
        abort ("the reopened track holds no plug-in (it did not load)")
    end
end

local insert = processor:to_plugininsert ()
local info = insert:plugin (0):get_info ()
if info.name ~= "Lustrine" or info.type ~= plugin_type then
    abort ("the track's plug-in is " .. info.name .. " of type " .. tostring (info.type))
end
check_loaded_code ()
run_engine_cycles ()

-- Ardour's own controls. An LV2 parameter is a property that Ardour neither saves nor reads back
-- from the plug-in: its control holds what was last set in this process, 0 after a reopen, so only
-- the first round can compare it.
if format == "VST3" or round == 1 then
    compare (read_controls (insert), function (name, got, want)
        return "Ardour's control \"" .. name .. "\" reads " .. number_text (got) .. " instead of " .. number_text (want)
    end)
end

if Session:save_state ("", false, false, false, false, false) ~= 0 then abort ("the session was not saved") end

local block, block_name = saved_state_block ()
local saved = preset_attributes (block)
if not saved then abort (block_name .. " holds no Lustro_Preset element") end
local function attribute_of (name)
    return name == "HQ" and "isHQ" or name:gsub (" ", "")
end
compare (saved, function (name, got, want)
    return block_name .. " has " .. attribute_of (name) .. "=" .. number_text (got) .. " instead of " .. number_text (want)
end, function (name) return (attribute_of (name)) end)

report ("done")
results:close ()
close_session ()
