#!/bin/bash
# Joins the N shards of a latticefit screen into one CSV:
#
#   sbatch --dependency=afterok:ARRAY_JOB_ID contrib/slurm/merge.sbatch OUT N
#
# runs latticefit --merge OUT/shard_1_of_N.csv ... OUT/shard_N_of_N.csv
# --csv OUT/screen.csv: exactly the CSV of the unsharded run. latticefit
# refuses a missing shard, a repeated one or one of another run, and then
# writes nothing. The program is $LATTICEFIT, else latticefit on PATH.
#SBATCH --job-name=latticefit-merge
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
set -euo pipefail

if [ $# -ne 2 ] || ! [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
  echo "merge.sbatch: usage: sbatch merge.sbatch OUT N (N a whole number from 1)" >&2
  exit 2
fi
out="$1" n="$2"
shards=()
for ((i = 1; i <= n; i++)); do
  shards+=("$out/shard_${i}_of_${n}.csv")
done
exec "${LATTICEFIT:-latticefit}" --merge "${shards[@]}" --csv "$out/screen.csv"
