#!/bin/bash
# One task of a latticefit screen: the pairs of shard SLURM_ARRAY_TASK_ID of N.
#
#   sbatch --array=1-N contrib/slurm/screen.sbatch LIST OUT N [latticefit options...]
#
# Task I runs
#   latticefit --batch LIST --shard I/N [options] --quiet --csv OUT/shard_I_of_N.csv
# and exits with latticefit's status. latticefit writes the shard through a
# temporary beside it and renames it at the end, so a task that stops early
# leaves no shard behind and is rerun by its index alone:
#   sbatch --array=I contrib/slurm/screen.sbatch LIST OUT N [the same options]
# contrib/slurm/merge.sbatch joins the N shards. contrib/slurm/screen submits
# both. The program is $LATTICEFIT, else latticefit on PATH; it runs on the
# CPUs Slurm gives the task (--cpus-per-task).
#SBATCH --job-name=latticefit-screen
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "screen.sbatch: usage: sbatch --array=1-N screen.sbatch LIST OUT N [latticefit options...]" >&2
  exit 2
fi
list="$1" out="$2" n="$3"
shift 3
task="${SLURM_ARRAY_TASK_ID:-}"
if ! [[ "$n" =~ ^[1-9][0-9]*$ ]]; then
  echo "screen.sbatch: N must be a whole number from 1, not '$n'" >&2
  exit 2
fi
if ! [[ "$task" =~ ^[1-9][0-9]*$ ]] || [ "$task" -gt "$n" ]; then
  echo "screen.sbatch: run as an array job with indices 1 to $n (sbatch --array=1-$n), not task '${task}'" >&2
  exit 2
fi
mkdir -p "$out"
exec "${LATTICEFIT:-latticefit}" --batch "$list" --shard "$task/$n" "$@" --quiet \
  --csv "$out/shard_${task}_of_${n}.csv"
