#!/usr/bin/env bash
# Fails when a source includes a folder above its own layer, a service room later in the rooms'
# order, or another folder's internals. The tables are the pictures of docs/ARCHITECTURE.md.
set -euo pipefail

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
[[ -d app ]] || { echo "no app folder under $root" >&2; exit 2; }

# Each layer lists the layers it may include (itself always). A layer is a folder under app/ with
# everything below it, except the service rooms, which are layers of their own.
declare -A allowed=(
    [app/models]=""
    [app/platform]=""
    [app/utils]="app/models"
    [app/db]="app/utils app/models app/platform"
    [app/services]="app/db app/utils app/models app/platform"
    [app/ui]="services app/db app/utils app/models app/platform"
    [app/screens]="app/ui services app/db app/utils app/models app/platform"
    [app/shell]="app/screens app/ui services app/db app/utils app/models app/platform"
    [cli]="services app/db app/utils app/models app/platform"
    [host]="app/shell app/screens app/ui services app/db app/utils app/models app/platform"
)
# The service rooms in order: each may include the shared services (app/services itself) and the
# rooms before it, never one after it, so the rooms have no cycles.
service_order=(access safety printing sync counter reports sheets stocktake)

# Sets `layer` to the layer a path (of a file or an include) belongs to.
layer_of() {
    local rest
    case "$1" in
        app/services/*/*)
            rest="${1#app/services/}"
            layer="app/services/${rest%%/*}" ;;
        app/*/*) rest="${1#app/}"; layer="app/${rest%%/*}" ;;
        *) layer="${1%%/*}" ;;
    esac
}

# Position of a service room in the order (-1 for the shared services).
room_rank() {
    local i
    for i in "${!service_order[@]}"; do
        [[ "app/services/${service_order[$i]}" == "$1" ]] && { rank=$i; return; }
    done
    rank=-1
}

# May a file of layer $1 include a file of layer $2?
may_include() {
    local from="$1" to="$2" from_rank to_rank
    [[ "$from" == "$to" ]] && return 0
    if [[ "$from" == app/services* && "$to" == app/services* ]]; then
        room_rank "$from"; from_rank=$rank
        room_rank "$to"; to_rank=$rank
        [[ "$from" != app/services/* && "$from" != app/services ]] && return 1
        ((to_rank < from_rank)) && return 0
        return 1
    fi
    local key="$from"
    [[ "$from" == app/services/* ]] && key=app/services
    local allowed_here=" ${allowed[$key]:-} "
    [[ "$to" == app/services* ]] && { [[ "$allowed_here" == *" services "* ]]; return; }
    [[ "$allowed_here" == *" $to "* ]]
}

failures=0
report() {
    echo "$1" >&2
    failures=$((failures + 1))
}

while IFS=: read -r file line text; do
    [[ "$text" =~ \"([^\"]+)\" ]] || continue
    target="${BASH_REMATCH[1]}"
    # A folder's internals are for that folder (and its subfolders) alone.
    if [[ "$target" == */internal/* ]]; then
        owner="${target%%/internal/*}"
        [[ "$file" == "$owner"/* ]] || report "$file:$line: only $owner may include $target"
        continue
    fi
    layer_of "$file"; from="$layer"
    [[ -n "${allowed[$from]+x}" || "$from" == app/services/* ]] || continue
    layer_of "$target"; to="$layer"
    may_include "$from" "$to" || report "$file:$line: $from may not include $target"
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|cli|host)/' \
             --include='*.cpp' --include='*.h' app cli host 2>/dev/null || true)

if ((failures > 0)); then
    echo "$failures include(s) point up the layers" >&2
    exit 1
fi
echo "layers: every include points down"
